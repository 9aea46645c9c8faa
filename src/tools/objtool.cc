/*
 * Runs objtool: picks the command named by the first argument and hands it the rest. RunObjtool
 * looks the name up in the table from Commands, answers a request for help, parses the options
 * that the table allows and calls the command's function with the result and a Streams. The
 * command functions check their arguments before they open a store, then leave the work on stores
 * and images to the functions they call. Their return value is passed on unchanged as the exit
 * status.
 */
#include "tools/objtool.h"

#include <functional>

#include "display/png_file.h"
#include "store/store.h"
#include "tools/command_line.h"
#include "tools/file_access.h"
#include "tools/history_commands.h"
#include "tools/picture_png.h"
#include "tools/picture_text.h"
#include "tools/store_check.h"

namespace {

// ---------------------------------------------------------------- help

constexpr const char* kOverviewHelp =
    "Usage: objtool COMMAND [ARGUMENTS]\n"
    "Checks, shows, exports and imports the pictures of objedit's store: the\n"
    "file \"objects\" with the wall, floor and player pictures.\n"
    "\n"
    "Commands:\n"
    "  check [FILE]                           report every problem of the store\n"
    "  show [FILE] [--kind K] [--plain]       draw the pictures in the terminal\n"
    "  export [FILE] -o OUT.png [--kind K] [--scale N]\n"
    "                                         write the pictures as a PNG image\n"
    "  import KIND IN.png [FILE] [--scale N]  put a PNG picture in KIND's place\n"
    "  history [FILE] [--plain]               list the stores and pictures kept\n"
    "  restore ENTRY [FILE] [--kind K]        put one of them back\n"
    "\n"
    "FILE is \"objects\" in the working directory unless given; a kind is wall,\n"
    "floor or player. \"objtool COMMAND --help\" tells more about a command.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

constexpr const char* kCheckHelp =
    "Usage: objtool check [FILE]\n"
    "Reads the store FILE (default \"objects\") as the editor reads it and prints\n"
    "every problem on a line of its own, as FILE:LINE: what. A problem is text\n"
    "that is not a number (where the editor stops reading), a value outside 0\n"
    "to 15, fewer than 576 values, anything after the 576th value, and a line\n"
    "that is not exactly one integer as the editor writes it.\n"
    "\n"
    "Exit status: 0 when FILE is exactly as the editor writes it, 1 when it has\n"
    "problems, 2 for a usage error or a file that cannot be read.\n";

constexpr const char* kShowHelp =
    "Usage: objtool show [FILE] [--kind K] [--plain]\n"
    "Draws the pictures of the store FILE (default \"objects\") in the terminal,\n"
    "each under its kind's name, in the editor's 16 colours: two rows of cells\n"
    "per line of text, with upper half blocks and 24-bit ANSI colours.\n"
    "\n"
    "  -k, --kind K   only the picture of kind K: wall, floor or player\n"
    "  -p, --plain    hex digits 0 to F instead, one row of cells per line\n"
    "\n"
    "A value outside 0 to 15 shows as \"?\". Exit status: 0 when shown, 1 when\n"
    "FILE cannot be read, 2 for a usage error.\n";

constexpr const char* kExportHelp =
    "Usage: objtool export [FILE] -o OUT.png [--kind K] [--scale N]\n"
    "Writes the pictures of the store FILE (default \"objects\") as an 8-bit\n"
    "indexed PNG image whose palette is the editor's 16 colours: one picture,\n"
    "or all three side by side in the order wall, floor, player.\n"
    "\n"
    "  -o, --output OUT.png  the image to write; never the store itself\n"
    "  -k, --kind K          only the picture of kind K: wall, floor or player\n"
    "  -s, --scale N         N x N pixels per cell, 1 to 256 (default 1)\n"
    "\n"
    "Exit status: 0 when written, 1 when FILE cannot be read, holds a value\n"
    "outside 0 to 15 or OUT.png cannot be written, 2 for a usage error.\n";

constexpr const char* kImportHelp =
    "Usage: objtool import KIND IN.png [FILE] [--scale N]\n"
    "Reads the PNG image IN.png of 16 x 12 cells, each N x N pixels of one of the\n"
    "editor's 16 colours exactly, and saves it as the picture of KIND (wall,\n"
    "floor or player) in the store FILE (default \"objects\"), keeping the two\n"
    "other pictures. The save is the editor's: under a lock, through a new file\n"
    "that replaces the store.\n"
    "\n"
    "  -s, --scale N   N x N pixels per cell, 1 to 256 (default: the image's\n"
    "                  width divided by 16)\n"
    "\n"
    "An image of the wrong size, a colour not among the 16 or a cell of mixed\n"
    "colours is refused and the store is left untouched. Exit status: 0 when\n"
    "saved, 1 when refused or not saved, 2 for a usage error.\n";

constexpr const char* kHistoryHelp =
    "Usage: objtool history [FILE] [--plain]\n"
    "Lists the history of the store FILE (default \"objects\"), newest first: the\n"
    "store as it was before each save or restore, and each picture left unsaved\n"
    "(a key in the save dialog, a save that failed), with its index, time,\n"
    "reason, how it differs from FILE now and its file name. The newest 100\n"
    "entries are kept, and the newest of each reason. The histories are in\n"
    "$XDG_STATE_HOME/objedit/history (~/.local/state/objedit/history).\n"
    "\n"
    "  -p, --plain   without colours\n"
    "\n"
    "Exit status: 0 when listed (an empty history too), 1 when it cannot be\n"
    "read, 2 for a usage error.\n";

constexpr const char* kRestoreHelp =
    "Usage: objtool restore ENTRY [FILE] [--kind K]\n"
    "Puts the history entry ENTRY (its index in objtool history, 1 the newest,\n"
    "or its file name) back as the store FILE (default \"objects\"), through\n"
    "the safe save, which first keeps FILE as it is now in the history, so a\n"
    "restore can itself be undone. An unsaved picture goes back in the place\n"
    "of the kind it was meant for.\n"
    "\n"
    "  -k, --kind K   only the picture of kind K (wall, floor or player); the\n"
    "                 two others stay as they are\n"
    "\n"
    "Exit status: 0 when restored, 1 when it could not be, 2 for a usage error.\n";

// ---------------------------------------------------------------- arguments

const OptionSpec kKindOption{"kind", 'k', true};
// The last field says that the option takes a value, which the commands read with options.at;
// "plain" has false there and is only tested with Has.
const OptionSpec kScaleOption{"scale", 's', true};

// The index of a kind's name, or -1.
int KindIndex(const std::string& name) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (name == kKindNames[kind]) return kind;
  }
  return -1;
}

// Writes -1 to *kind when the name is unknown, the same value the commands use when no kind is
// given, so a caller must stop on false and not go on with *kind.
bool ParseKind(const std::string& name, int* kind, std::string* error) {
  *kind = KindIndex(name);
  if (*kind >= 0) return true;
  *error = "unknown kind \"" + name + "\"; the kinds are wall, floor and player";
  return false;
}

// Accepts digits only: no sign, space or decimal point. *scale is written only on success.
bool ParseScale(const std::string& text, int* scale, std::string* error) {
  int value = 0;
  // The length limit keeps value at 999 at most, so the sum in the loop cannot overflow however
  // long the argument is.
  bool ok = !text.empty() && text.size() <= 3;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    // "256" goes 2, 25, 256 and passes; "12x" stops at 12 and is refused, because ok never turns
    // true again. "0" parses but fails the range test, and "007" counts as 7.
    if (ok) value = value * 10 + (c - '0');
  }
  if (ok && value >= 1 && value <= kMaxScale) {
    *scale = value;
    return true;
  }
  *error = "the scale must be a whole number from 1 to " + std::to_string(kMaxScale) +
           ", not \"" + text + "\"";
  return false;
}

// Where a command's output and messages go.
struct Streams {
  // References, not copies: the streams and the command name must outlive this object. RunObjtool
  // builds one on its stack for the length of a command.
  std::ostream& out;
  std::ostream& err;
  const std::string& command;

  int Fail(const std::string& what) const {
    err << "objtool: " << what << '\n';
    return kExitFailure;
  }
  // For a mistake in the arguments, while Fail is for one met during the work; the statuses
  // differ, so a script can tell the two apart. For show, a line reads "objtool: show: too many
  // arguments; see objtool show --help".
  int Usage(const std::string& what) const {
    err << "objtool: " << command << ": " << what << "; see objtool " << command << " --help\n";
    return kExitUsage;
  }
};

// The optional FILE at `index` of the positional arguments, or the store
// in the working directory.
std::string StorePath(const CommandArgs& args, size_t index) {
  // The index is where FILE stands in a command: 0 for check, show, export and history, 1 for
  // restore after ENTRY, 2 for import after KIND and IN.png.
  return args.positional.size() > index ? args.positional[index] : kStoreName;
}

// Reads the store for show and export; a store the editor reads only in
// part is shown as it reads it, with a note.
bool ReadPictures(const std::string& path, StorePictures* pictures, const Streams& io) {
  // Counts the values that were read, out of 576 for three pictures of 16 x 12 cells. A store with
  // 100 of them still returns true and gets the note; false means that the error is already
  // printed, so callers just return the failure status.
  int integers = 0;
  std::string error;
  if (!ReadStoreAt(path, pictures, &integers, &error)) {
    io.Fail(error);
    return false;
  }
  if (integers < kStoreIntegers) {
    io.err << "objtool: note: only " << integers << " of the " << kStoreIntegers
           << " values of " << path << " can be read; the others are taken as 0 (see objtool check)\n";
  }
  return true;
}

// ---------------------------------------------------------------- commands

int RunCheck(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) {
    io.Usage("too many arguments");
    return kExitUsage;
  }
  const std::string path = StorePath(args, 0);
  std::string text;
  std::string error;
  // Unlike show and export, check gives an unreadable file the usage status, because the failure
  // status already means that problems were found.
  if (!ReadWholeFile(path, &text, &error)) {
    io.err << "objtool: " << error << '\n';
    return kExitUsage;
  }
  const StoreCheck check = CheckStoreText(text);
  for (const StoreProblem& problem : check.problems) {
    io.out << path << ':' << problem.line << ": " << problem.what << '\n';
  }
  if (check.clean) return kExitSuccess;
  const size_t count = check.problems.size();
  // The problems go to out and their count to err, so that piped output holds nothing but problem
  // lines.
  io.err << "objtool: " << path << ": " << count << (count == 1 ? " problem\n" : " problems\n");
  return kExitFailure;
}

int RunShow(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  int kind = -1;
  std::string error;
  // Has comes first because at throws when the option was not given; kind then stays -1, which
  // draws all the pictures.
  if (args.Has("kind") && !ParseKind(args.options.at("kind"), &kind, &error)) {
    return io.Usage(error);
  }
  StorePictures pictures;
  if (!ReadPictures(StorePath(args, 0), &pictures, io)) return kExitFailure;
  io.out << ShowPictures(pictures, kind, args.Has("plain"));
  return kExitSuccess;
}

int RunExport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  if (!args.Has("output")) return io.Usage("no image to write; give one with -o OUT.png");
  const std::string output = args.options.at("output");
  if (output.empty()) return io.Usage("the image to write has an empty name");
  int kind = -1;
  int scale = 1;
  std::string error;
  if (args.Has("kind") && !ParseKind(args.options.at("kind"), &kind, &error)) {
    return io.Usage(error);
  }
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &scale, &error)) {
    return io.Usage(error);
  }
  const std::string path = StorePath(args, 0);
  StorePictures pictures;
  if (!ReadPictures(path, &pictures, io)) return kExitFailure;
  // Comes before WriteIndexedPng, since giving the store itself to -o would replace it with an
  // image.
  if (SameFile(output, path)) {
    return io.Fail(output + " is the store " + path + "; export never writes over the store");
  }
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  // A value outside 0 to 15 has no palette entry, so it makes the conversion fail, while show
  // draws it as "?". All pixels are ready before the image is written, so such a store leaves no
  // partial PNG behind.
  if (!PicturePixels(pictures, kind, scale, &pixels, &width, &height, &error)) {
    return io.Fail(path + ": " + error + "; nothing exported");
  }
  if (!WriteIndexedPng(output, width, height, pixels.data(), kPaletteColours, &error)) {
    return io.Fail(error);
  }
  return kExitSuccess;
}

int RunImport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() < 2) return io.Usage("needs a kind and an image: import KIND IN.png");
  if (args.positional.size() > 3) return io.Usage("too many arguments");
  int kind = -1;
  int scale = 0;  // from the image's width
  std::string error;
  if (!ParseKind(args.positional[0], &kind, &error)) return io.Usage(error);
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &scale, &error)) {
    return io.Usage(error);
  }
  const std::string& input = args.positional[1];
  const std::string path = StorePath(args, 2);
  ObjectImage image;
  // Runs before the store is touched: an image of the wrong size or with a foreign colour ends the
  // command here. Scale 0 has the cell size worked out from the image, so a width of 64 pixels
  // gives 64 / 16 = 4 pixels per cell.
  if (!ImportPng(input, scale, &image, &error)) return io.Fail(error);
  SaveSettings settings;
  settings.tell = [&io](const std::string& line) { io.err << "objtool: " << line << '\n'; };
  // The cast holds because ParseKind has returned true, which leaves kind between 0 and kKindCount
  // - 1. The two other pictures stay as they are in the store.
  if (!RewriteStoreAt(path, static_cast<ObjectKind>(kind), image, &error, settings))
    return io.Fail(error);
  return kExitSuccess;
}

int RunHistoryCommand(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  return RunHistory(StorePath(args, 0), args.Has("plain"), io.out, io.err);
}

int RunRestoreCommand(const CommandArgs& args, const Streams& io) {
  if (args.positional.empty()) return io.Usage("needs an entry: restore ENTRY (see objtool history)");
  if (args.positional.size() > 2) return io.Usage("too many arguments");
  int kind = -1;
  std::string error;
  if (args.Has("kind") && !ParseKind(args.options.at("kind"), &kind, &error)) {
    return io.Usage(error);
  }
  // The entry may be an index or a file name and is passed on as typed. Without --kind, kind is
  // still -1 here, which limits the restore to no single picture.
  return RunRestore(args.positional[0], StorePath(args, 1), kind, io.out, io.err);
}

// One row of the command table. ParseCommandArgs gets the options of the row, so an option that
// run reads has to be listed there as well.
struct Command {
  const char* name;
  const char* help;
  std::vector<OptionSpec> options;
  std::function<int(const CommandArgs&, const Streams&)> run;
};

// Built on the first call and kept for the rest of the run, so the reference stays valid. A new
// command needs a row here; the list in kOverviewHelp is separate text and has to be extended by
// hand.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"check", kCheckHelp, {}, RunCheck},
      {"show", kShowHelp, {kKindOption, {"plain", 'p', false}}, RunShow},
      {"export", kExportHelp, {{"output", 'o', true}, kKindOption, kScaleOption}, RunExport},
      {"import", kImportHelp, {kScaleOption}, RunImport},
      {"history", kHistoryHelp, {{"plain", 'p', false}}, RunHistoryCommand},
      {"restore", kRestoreHelp, {kKindOption}, RunRestoreCommand},
  };
  return commands;
}

}  // namespace

int RunObjtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // args holds no program name: args[0] is the command itself, so an empty list must be caught
  // before it is read.
  if (args.empty()) {
    err << "objtool: no command given; see objtool --help\n";
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    out << kOverviewHelp;
    return kExitSuccess;
  }
  if (first == "--version") {
    out << kObjtoolVersion << '\n';
    return kExitSuccess;
  }
  for (const Command& command : Commands()) {
    if (first != command.name) continue;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Asked before parsing, so that help is given even where the arguments would be refused, as in
    // "objtool export --help" without -o.
    if (AsksForHelp(rest)) {
      out << command.help;
      return kExitSuccess;
    }
    const Streams io{out, err, first};
    CommandArgs parsed;
    std::string error;
    if (!ParseCommandArgs(rest, command.options, &parsed, &error)) return io.Usage(error);
    return command.run(parsed, io);
  }
  // Only picks the wording: "--foo" is called an option, while a lone "-" or an empty argument is
  // called a command. Both end with the usage status.
  if (first.size() > 1 && first[0] == '-') {
    err << "objtool: unknown option " << first << "; see objtool --help\n";
  } else {
    err << "objtool: unknown command \"" << first << "\"; see objtool --help\n";
  }
  return kExitUsage;
}
