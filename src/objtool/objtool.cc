#include "objtool/objtool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/byte_source.h"
#include "image/palette_colours.h"
#include "image/png_file.h"
#include "objtool/colour_option.h"
#include "objtool/command_line.h"
#include "objtool/command_values.h"
#include "objtool/diff_command.h"
#include "objtool/export_target.h"
#include "objtool/git/git_setup.h"
#include "objtool/git/merge_command.h"
#include "objtool/history_commands.h"
#include "objtool/level_command.h"
#include "objtool/objtool_lines.h"
#include "objtool/palette_command.h"
#include "objtool/suggestion.h"
#include "pictures/picture_import.h"
#include "pictures/picture_png.h"
#include "pictures/picture_text.h"
#include "pictures/sprite_sheet.h"
#include "pictures/standard_colours.h"
#include "pictures/terminal_colour.h"
#include "store/store.h"
#include "store/store_check.h"
#include "store/store_paths.h"
#include "store/store_side.h"

namespace {

// ---------------------------------------------------------------- help

constexpr const char* kOverviewHelp =
    "Usage: objtool COMMAND [ARGUMENTS]\n"
    "Checks, shows, exports and imports the pictures of objedit's store: the\n"
    "file \"objects\" with the wall, floor and player pictures.\n"
    "\n"
    "Commands:\n"
    "  check [FILE...]                        report every problem of the stores\n"
    "  show [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "                                         draw the pictures in the terminal\n"
    "  export [FILE] -o OUT.png [--kind K] [--scale N] [--json FILE.json]\n"
    "         [--transparent COLOUR]          write the pictures as a PNG image\n"
    "  import KIND|all IN.png [FILE] [--scale N] [--nearest]\n"
    "         [--transparent COLOUR]          put a PNG picture in KIND's place,\n"
    "                                         or a sheet of all three in theirs\n"
    "  history [FILE] [--plain] [--color WHEN]\n"
    "                                         list the stores and pictures kept\n"
    "  restore ENTRY [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "                                         put one of them back\n"
    "  palette [--format gpl|hex]             write the 16 colours for other editors\n"
    "  diff OLD NEW [--plain] [--color WHEN]  show the cells two stores differ in\n"
    "  merge BASE OURS THEIRS [PATH] [--plain] [--color WHEN]\n"
    "                                         merge two stores cell by cell, as\n"
    "                                         git's merge driver\n"
    "  git-setup [--write]                    print or make git's settings for them\n"
    "  level [FILE] [--map MAP] [-o OUT.png] [--scale N] [--transparent COLOUR]\n"
    "        [--follow]                       draw the pictures together as a level,\n"
    "                                         again at every stroke with --follow\n"
    "  help [COMMAND]                         tell more about objtool or a command\n"
    "\n"
    "FILE is \"objects\" in the working directory unless given, and a folder\n"
    "(or a name ending in \"/\") means \"objects\" in it, as for objedit; check,\n"
    "show and export also read \"-\" (standard input), a pipe or a FIFO, and so\n"
    "does import for its image. A kind is wall, floor or player. \"objtool help\n"
    "COMMAND\" or \"objtool COMMAND --help\" tells more about a command.\n"
    "\n"
    "Options may come before or after the other arguments, short ones together\n"
    "(-pk wall), long ones shortened while they stay unambiguous (--kin wall),\n"
    "with their value as --name=value or --name value; after \"--\" every\n"
    "argument is a file name.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

constexpr const char* kCheckHelp =
    "Usage: objtool check [FILE...]\n"
    "Reads each store FILE (default \"objects\"; \"-\" is standard input) as the\n"
    "editor reads it and prints its problems on lines of their own, as\n"
    "FILE:LINE: what; after the first 100 of a file, one line tells how many\n"
    "more there are. A problem is text that is not a number (where the editor\n"
    "stops reading), a value outside 0 to 15, fewer than 576 values, anything\n"
    "after the 576th value, and a line that is not exactly one integer as the\n"
    "editor writes it.\n"
    "\n"
    "Exit status: 0 when every FILE is exactly as the editor writes it, 1 when\n"
    "any has problems, 2 for a usage error or a file that cannot be read; 2\n"
    "wins over 1 when both happen. Every FILE is checked either way.\n";

constexpr const char* kShowHelp =
    "Usage: objtool show [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "Draws the pictures of the store FILE (default \"objects\"; \"-\" is standard\n"
    "input) in the terminal, each under its kind's name, in the editor's 16\n"
    "colours: two rows of cells per line of text, with half blocks. The colours\n"
    "are 24-bit where COLORTERM is truecolor or 24bit, else the 16 standard\n"
    "ANSI colours, which on the Linux console are the editor's own. Without\n"
    "colour it prints what --plain prints.\n"
    "\n"
    "  -k, --kind K        only the picture of kind K: wall, floor or player\n"
    "  -p, --plain         hex digits 0 to F instead, one row of cells per line:\n"
    "                      each cell's colour number (objtool palette)\n"
    "      --color WHEN    auto (the default): colour when standard output is a\n"
    "                      terminal, unless NO_COLOR is set and not empty or\n"
    "                      TERM is dumb; always; never\n"
    "\n"
    "A value outside 0 to 15 shows as \"?\". Without colour, a store the editor\n"
    "would not write so (a conflict marker, a value outside 0 to 15, a file cut\n"
    "short or too long) first gets a line \"damaged: line N: what\" for each\n"
    "problem objtool check finds, so that git diff shows the damage too. Exit\n"
    "status: 0 when shown, 1 when FILE cannot be read, 2 for a usage error.\n";

constexpr const char* kExportHelp =
    "Usage: objtool export [FILE] -o OUT.png [--kind K] [--scale N] [--json FILE.json]\n"
    "                      [--transparent COLOUR]\n"
    "Writes the pictures of the store FILE (default \"objects\"; \"-\" is standard\n"
    "input) as an 8-bit indexed PNG image whose palette is the editor's 16\n"
    "colours: one picture, or all three side by side in the order wall, floor,\n"
    "player, which import all takes back.\n"
    "\n"
    "  -o, --output OUT.png  the image to write; never the store itself; \"-\" is\n"
    "                        standard output, unless that is a terminal\n"
    "  -k, --kind K          only the picture of kind K: wall, floor or player\n"
    "  -s, --scale N         N x N pixels per cell, 1 to 256 (default 1)\n"
    "      --json FILE.json  also write the sprite sheet's description for game\n"
    "                        engines: each picture's name (wall, floor, player)\n"
    "                        and rectangle in pixels, the image's file name and\n"
    "                        size, in the JSON shape of texture packers;\n"
    "                        never OUT.png or the store itself\n"
    "  -t, --transparent COLOUR\n"
    "                        mark the colour COLOUR (its number 0 to 15 or its\n"
    "                        name, as objtool palette lists them) fully\n"
    "                        transparent in the image, and in the description;\n"
    "                        import takes its pixels back as that colour\n"
    "\n"
    "A regular OUT.png is replaced only once the new image is complete; a\n"
    "device or a pipe is written straight to. Exit status: 0 when written, 1\n"
    "when FILE cannot be read, holds a value outside 0 to 15 or OUT.png cannot\n"
    "be written, 2 for a usage error.\n";

constexpr const char* kImportHelp =
    "Usage: objtool import KIND IN.png [FILE] [--scale N] [--nearest]\n"
    "                      [--transparent COLOUR]\n"
    "       objtool import all SHEET.png [FILE] [--scale N] [--nearest]\n"
    "                      [--transparent COLOUR]\n"
    "Reads the PNG image IN.png of 16 x 12 cells, each N x N pixels of one of the\n"
    "editor's 16 colours exactly, and saves it as the picture of KIND (wall,\n"
    "floor or player) in the store FILE (default \"objects\"), keeping the two\n"
    "other pictures. \"all\" takes a sheet of 48 x 12 cells, the three pictures\n"
    "side by side in the order wall, floor, player as export writes them, and\n"
    "saves all three at once. \"-\" reads the image from standard input. The\n"
    "save is the editor's: under a lock, through a new file that replaces the\n"
    "store; an import that leaves the store's bytes as they are keeps no entry\n"
    "in its history. FILE cannot be \"-\". A fully transparent pixel is the colour\n"
    "export --transparent made transparent, as the image records it; in an\n"
    "image that records none, its own colour where that is one of the 16 (a\n"
    "note says how many cells were read so).\n"
    "\n"
    "  -t, --transparent COLOUR\n"
    "                  read every fully transparent pixel as COLOUR (a number 0\n"
    "                  to 15 or a name), whatever its own colour: the one\n"
    "                  export --transparent was given\n"
    "  -s, --scale N   N x N pixels per cell, 1 to 256 (default: the image's\n"
    "                  width divided by 16, or by 48 for all)\n"
    "  -n, --nearest   take a colour not among the 16 as the nearest of them\n"
    "                  (the smallest distance in RGB, a tie to the lower\n"
    "                  number), and any other pixel that is not opaque as\n"
    "                  drawn over black, so another transparent one is black;\n"
    "                  tells how many cells were mapped\n"
    "\n"
    "An image of the wrong size, a cell of mixed colours or, without --nearest,\n"
    "a colour not among the 16 or another transparent pixel is refused, naming the\n"
    "cell by column (0 to 15) and row (0 to 11), and the store is left\n"
    "untouched. Exit status: 0 when saved, 1 when refused or not saved, 2 for\n"
    "a usage error.\n";

constexpr const char* kHistoryHelp =
    "Usage: objtool history [FILE] [--plain] [--color WHEN]\n"
    "Lists the history of the store FILE (default \"objects\"), newest first: the\n"
    "store as it was before each save or restore, and each picture left unsaved\n"
    "(a key in the save dialog, a save that failed), with its index, time,\n"
    "reason, how it differs from FILE now and its file name. The newest 100\n"
    "of the user's entries are kept, the newest 100 of merges apart, and the\n"
    "newest of each reason; a running editor's unsaved picture is its own, and\n"
    "stays 30 days once its run is gone. The histories are in\n"
    "$XDG_STATE_HOME/objedit/history (~/.local/state/objedit/history).\n"
    "\n"
    "  -p, --plain         without colours\n"
    "      --color WHEN    auto (the default): colour when standard output is a\n"
    "                      terminal, unless NO_COLOR is set and not empty or\n"
    "                      TERM is dumb; always; never\n"
    "\n"
    "Exit status: 0 when listed (an empty history too), 1 when it cannot be\n"
    "read, 2 for a usage error.\n";

constexpr const char* kRestoreHelp =
    "Usage: objtool restore ENTRY [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "Puts the history entry ENTRY back as the store FILE (default \"objects\"):\n"
    "its stamp (20261213T162001.123456Z, as the hints print it, which names\n"
    "that entry whatever is kept after it), its file name, or its index in\n"
    "objtool history (1 the newest, which changes as entries are kept), through\n"
    "the safe save, which first keeps FILE as it is now in the history, so a\n"
    "restore can itself be undone. A picture goes back in the place of the\n"
    "kind its entry names (the kind it was to be saved as, or opened from); a\n"
    "new picture needs --kind.\n"
    "\n"
    "  -k, --kind K        only the picture of kind K (wall, floor or player);\n"
    "                      the two others stay as they are\n"
    "  -p, --plain         the line that says what was restored without colour\n"
    "      --color WHEN    as for objtool history\n"
    "\n"
    "Exit status: 0 when restored, 1 when it could not be, 2 for a usage error.\n";

constexpr const char* kHelpHelp =
    "Usage: objtool help [COMMAND]\n"
    "Shows what objtool --help shows, or with a COMMAND what objtool COMMAND\n"
    "--help shows.\n";

// ---------------------------------------------------------------- arguments

const OptionSpec kKindOption{"kind", 'k', true};
const OptionSpec kScaleOption{"scale", 's', true};
const OptionSpec kPlainOption{"plain", 'p', false};
const OptionSpec kColorOption{"color", 0, true};

// The index of a kind's name, or -1.
int KindIndex(const std::string& name) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (name == kKindNames[kind]) return kind;
  }
  return -1;
}

// The kind `name` names; false with *error, which suggests the nearest name,
// for none. With `all`, import's "all" is among the names.
bool ParseKind(const std::string& name, int* kind, std::string* error, bool all = false) {
  *kind = KindIndex(name);
  if (*kind >= 0) return true;
  std::vector<std::string> known(kKindNames, kKindNames + kKindCount);
  if (all) known.push_back("all");
  *error = "unknown kind \"" + name + "\"" + DidYouMean(name, known) +
           (all ? "; the kinds are wall, floor and player, or all for the three"
                : "; the kinds are wall, floor and player");
  return false;
}

// The kind --kind names, or -1 without it; false with *error for a kind
// that is none.
bool KindOption(const CommandArgs& args, int* kind, std::string* error) {
  return !args.Has("kind") || ParseKind(args.options.at("kind"), kind, error);
}

// For the commands that save the store or keep its history (import,
// history, restore): "-" would be standard input elsewhere, which no save
// can replace and which has no history; false with *error then.
bool SavedStorePath(const CommandArgs& args, size_t index, std::string* path, std::string* error) {
  if (args.positional.size() > index && args.positional[index] == "-") {
    *error = "the store cannot be standard input (\"-\"); ./- names a file called -";
    return false;
  }
  *path = StorePath(args, index);
  return true;
}

// How much of a store show reads for its text view: far more than any
// store the editor writes (at most 576 values of 12 bytes).
constexpr size_t kShownStoreBytes = size_t{1} << 20;

// What objtool check finds wrong with the text, one "damaged: line N:
// what" line each, "" for a store the editor writes.
std::string DamageLines(const std::string& text) {
  const StoreCheck check = CheckStoreText(text);
  std::string lines;
  for (const StoreProblem& problem : check.problems) {
    lines += "damaged: line " + std::to_string(problem.line) + ": " + problem.what + "\n";
  }
  const uint64_t more = check.problem_count - check.problems.size();
  if (more > 0) lines += "damaged: \u2026 and " + std::to_string(more) + (more == 1 ? " more problem\n" : " more problems\n");
  return lines;
}

// ---------------------------------------------------------------- commands

// One store of `check`: 0 exact, 1 problems, 2 unreadable.
int CheckOne(const std::string& path, const Streams& io) {
  ByteSource in;
  Failure failure;
  if (!in.Open(path, &failure)) {
    io.FailOnStore(failure);
    return kExitUsage;
  }
  const StoreCheck check = CheckStoreFile(in);
  for (const StoreProblem& problem : check.problems) {
    io.out << path << ':' << problem.line << ": " << problem.what << '\n';
  }
  const uint64_t more = check.problem_count - check.problems.size();
  if (more > 0) io.out << "\u2026 and " << more << (more == 1 ? " more problem\n" : " more problems\n");
  if (in.read_error() != 0) {
    io.Fail(MakeFailure(Step::kRead, path, in.read_error()));
    return kExitUsage;
  }
  if (check.clean) return kExitSuccess;
  const uint64_t count = check.problem_count;
  io.FailOn(path, std::to_string(count) + (count == 1 ? " problem" : " problems"));
  return kExitFailure;
}

int RunCheck(const CommandArgs& args, const Streams& io) {
  std::vector<std::string> paths;
  for (const std::string& file : args.positional) paths.push_back(StoreNamed(file));
  if (paths.empty()) paths.push_back(kStoreName);
  // a store that cannot be read outweighs one with problems
  int status = kExitSuccess;
  for (const std::string& path : paths) {
    const int one = CheckOne(path, io);
    status = std::max(status, one);
  }
  return status;
}

int RunShow(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  int kind = -1;
  std::string error;
  if (!KindOption(args, &kind, &error)) return io.Usage(error);
  bool colour = false;
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  StorePictures pictures;
  ByteSource in;
  if (!colour) {
    // the text view, git diff's: a store the editor would not write so
    // shows what is wrong with it first, which the pictures cannot show
    // (a conflict marker, a value outside 0 to 15, a line too many)
    const std::string path = StorePath(args, 0);
    Failure failure;
    if (!in.Open(path, &failure)) {
      io.FailOnStore(failure);
      return kExitFailure;
    }
    // as far as a check needs: an endless writer is read no further
    std::string text;
    for (int c = in.Peek(); c >= 0 && text.size() < kShownStoreBytes; in.Skip(), c = in.Peek())
      text += static_cast<char>(c);
    if (in.read_error() != 0) {
      io.Fail(MakeFailure(Step::kRead, path, in.read_error()));
      return kExitFailure;
    }
    const StoreSide side = StoreSideOf(std::move(text));
    if (side.integers < kStoreIntegers) io.err << ShortStoreNote(path, side.integers);
    io.out << DamageLines(side.text) << ShowPictures(side.pictures, kind, true, false);
    return kExitSuccess;
  }
  if (!ReadPictures(StorePath(args, 0), in, &pictures, io)) return kExitFailure;
  io.out << ShowPictures(pictures, kind, !colour, TerminalHasTrueColour(std::getenv("COLORTERM")));
  return kExitSuccess;
}

int RunExport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  if (!args.Has("output")) return io.Usage("no image to write; give one with -o OUT.png");
  const std::string output = args.options.at("output");
  if (output.empty()) return io.Usage("the image to write has an empty name");
  if (args.Has("json") && (output == "-" || args.options.at("json").empty())) {
    return io.Usage("--json describes an image file: give both a name");
  }
  // JSON holds only UTF-8: refused before anything is written
  if (args.Has("json") && !IsUtf8(BaseName(output))) {
    return io.FailOn(output, "its name is not UTF-8, which the JSON description cannot hold; "
                             "nothing exported");
  }
  int kind = -1;
  int scale = 1;
  std::string error;
  if (!KindOption(args, &kind, &error)) return io.Usage(error);
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &scale, &error)) {
    return io.Usage(error);
  }
  int transparent = -1;
  if (args.Has("transparent") && !ParseColour(args.options.at("transparent"), &transparent, &error)) {
    return io.Usage(error);
  }
  const std::string path = StorePath(args, 0);
  StorePictures pictures;
  ByteSource in;
  if (!ReadPictures(path, in, &pictures, io)) return kExitFailure;

  // everything that can refuse does so before anything is written
  ExportTarget target;
  Failure failure;
  if (!target.Look(output, &failure)) return io.Fail(failure);
  if (target.Is(in.status())) {
    return io.FailOn(output, "is the store " + path + "; export never writes over the store");
  }
  ExportTarget json;
  const bool with_json = args.Has("json");
  if (with_json) {
    const std::string& json_path = args.options.at("json");
    if (!json.Look(json_path, &failure)) return io.Fail(failure);
    if (json.Is(in.status())) {
      return io.FailOn(json_path, "is the store " + path + "; export never writes over the store");
    }
    if (json.SameFile(target)) {
      return io.FailOn(json_path, "is the image " + output +
                                      "; the description needs a file of its own");
    }
  }
  if (!CheckExportColours(pictures, kind, &error)) {
    return io.FailOn(path, error + "; nothing exported");
  }
  if (!target.Open(&failure)) return io.Fail(failure);
  const ExportImage image(pictures, kind, scale);
  const auto rows = [&](int y, uint8_t* row) { image.Row(y, row); };
  if (!WriteIndexedPngTo(target.fd(), image.width(), image.height(), kPaletteColours, rows,
                         output, &failure, transparent) ||
      !target.Commit(&failure)) {
    return io.Fail(failure);
  }
  if (with_json) {
    // the sprite sheet's description, once the image is in place
    const std::string& json_path = args.options.at("json");
    const std::string text = SpriteSheetJson(BaseName(output), kind, scale, transparent);
    if (!json.Open(&failure)) return io.Fail(failure);
    if (!WriteAll(json.fd(), text.data(), text.size())) {
      return io.Fail(MakeFailure(Step::kWrite, json_path, errno));
    }
    if (!json.Commit(&failure)) return io.Fail(failure);
  }
  return kExitSuccess;
}

int RunImport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() < 2) return io.Usage("needs a kind and an image: import KIND IN.png");
  if (args.positional.size() > 3) return io.Usage("too many arguments");
  // "all": a sheet of the three pictures side by side, as export writes it
  const bool all = args.positional[0] == "all";
  int kind = -1;
  PictureImport how;
  how.pictures = all ? kKindCount : 1;
  how.nearest = args.Has("nearest");
  std::string error;
  if (!all && !ParseKind(args.positional[0], &kind, &error, true)) return io.Usage(error);
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &how.scale, &error)) {
    return io.Usage(error);
  }
  if (args.Has("transparent") &&
      !ParseColour(args.options.at("transparent"), &how.transparent, &error)) {
    return io.Usage(error);
  }
  const std::string& input = args.positional[1];
  std::string path;
  if (!SavedStorePath(args, 2, &path, &error)) return io.Usage(error);
  // a store no save could reach (a path through a file) is refused before
  // anything is kept, in its history or another's
  Failure failure;
  std::string canonical;
  if (!CanonicalStorePath(path, &canonical, &failure)) return io.Fail(failure);
  StorePictures pictures{};
  int mapped = 0;
  int own_colour = 0;
  if (!ImportPictures(input, how, all ? pictures.data() : &pictures[kind], &mapped, &failure,
                      &own_colour)) {
    return io.Fail(failure);
  }
  if (how.nearest) io.err << objtool::MappedLine(input, mapped);
  if (own_colour > 0) io.err << objtool::TransparentTakenLine(input, own_colour);
  SaveSettings settings;
  settings.waiting = [&io](const std::string& store) { io.err << objtool::WaitingLine(store); };
  const SaveReport report = all ? SaveAllPicturesAt(path, pictures, settings)
                                : RewriteStoreAt(path, static_cast<ObjectKind>(kind),
                                                 pictures[kind], settings);
  io.err << objtool::SaveLines(report);
  return report.saved() ? kExitSuccess : kExitFailure;
}

// objtool's standard streams as the history commands' output.
class StreamOut final : public TextOut {
 public:
  explicit StreamOut(std::ostream& stream) : stream_(stream) {}
  void Write(const std::string& text) override { stream_ << text; }

 private:
  std::ostream& stream_;
};

int RunHistoryCommand(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  bool colour = false;
  std::string error;
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  std::string path;
  if (!SavedStorePath(args, 0, &path, &error)) return io.Usage(error);
  StreamOut out(io.out), err(io.err);
  return RunHistory(path, !colour, out, err);
}

int RunRestoreCommand(const CommandArgs& args, const Streams& io) {
  if (args.positional.empty()) return io.Usage("needs an entry: restore ENTRY (see objtool history)");
  if (args.positional.size() > 2) return io.Usage("too many arguments");
  int kind = -1;
  std::string error;
  if (!KindOption(args, &kind, &error)) return io.Usage(error);
  bool colour = false;
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  std::string path;
  if (!SavedStorePath(args, 1, &path, &error)) return io.Usage(error);
  StreamOut out(io.out), err(io.err);
  return RunRestore(args.positional[0], path, kind, !colour, out, err);
}

int RunHelp(const CommandArgs& args, const Streams& io);

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"check", kCheckHelp, {}, RunCheck},
      {"show", kShowHelp, {kKindOption, kPlainOption, kColorOption}, RunShow},
      {"export", kExportHelp,
       {{"output", 'o', true}, kKindOption, kScaleOption, {"json", 0, true},
        {"transparent", 't', true}},
       RunExport},
      {"import", kImportHelp,
       {kScaleOption, {"nearest", 'n', false}, {"transparent", 't', true}}, RunImport},
      {"history", kHistoryHelp, {kPlainOption, kColorOption}, RunHistoryCommand},
      {"restore", kRestoreHelp, {kKindOption, kPlainOption, kColorOption}, RunRestoreCommand},
      {"palette", kPaletteHelp, {{"format", 'f', true}}, RunPaletteCommand},
      {"diff", kDiffHelp, {kPlainOption, kColorOption}, RunDiff},
      {"merge", kMergeHelp, {kPlainOption, kColorOption, {"virtual-base", 0, false}}, RunMerge},
      {"git-setup", kGitSetupHelp, {{"write", 'w', false}}, RunGitSetup},
      {"level", kLevelHelp, kLevelOptions, RunLevel},
      {"help", kHelpHelp, {}, RunHelp},
  };
  return commands;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Command& command : Commands()) names.push_back(command.name);
  return names;
}

// "objtool help COMMAND" is "objtool COMMAND --help".
int RunHelp(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  if (args.positional.empty()) {
    io.out << kOverviewHelp;
    return kExitSuccess;
  }
  const std::string& name = args.positional[0];
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    io.out << command.help;
    return kExitSuccess;
  }
  return io.Usage("unknown command \"" + name + "\"" + DidYouMean(name, CommandNames()));
}

}  // namespace

int RunObjtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool output_is_terminal) {
  bool help = false;
  bool version = false;
  size_t at = 0;
  std::string error;
  if (!ParseLeadingOptions(args, &help, &version, &at, &error)) {
    err << objtool::UsageLine("", error);
    return kExitUsage;
  }
  if (help || version) {
    out << (help ? kOverviewHelp : std::string(kObjtoolVersion) + "\n");
    return kExitSuccess;
  }
  if (at == args.size()) {
    err << objtool::UsageLine("", "no command given");
    return kExitUsage;
  }
  const std::string& name = args[at];
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    const std::vector<std::string> rest(args.begin() + at + 1, args.end());
    const Streams io{out, err, name, output_is_terminal};
    CommandArgs parsed;
    const bool ok = ParseCommandArgs(rest, command.options, &parsed, &error);
    // help wins over anything else on the line
    if (parsed.help) {
      out << command.help;
      return kExitSuccess;
    }
    if (!ok) return io.Usage(error);
    if (parsed.version) {
      out << kObjtoolVersion << '\n';
      return kExitSuccess;
    }
    return command.run(parsed, io);
  }
  err << objtool::UsageLine("", "unknown command \"" + name + "\"" + DidYouMean(name, CommandNames()));
  return kExitUsage;
}
