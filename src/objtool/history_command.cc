/*
 * Turns the parsed arguments of objtool history and objtool restore into calls of RunHistory and
 * RunRestore, and holds the help text of both. Each command checks its argument count first, then
 * its options, then the store path, and the first check that fails ends it through io.Usage, so no
 * history is looked up for a malformed command line. What passes goes on with two StreamOut
 * wrappers around io.out and io.err, and the exit status of the call is handed back unchanged.
 */
#include "objtool/history_command.h"

#include <ostream>

#include "objtool/colour_option.h"
#include "objtool/command_values.h"
#include "objtool/history_commands.h"
#include "objtool/text_out.h"

const char* const kHistoryHelp =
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

const char* const kRestoreHelp =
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

namespace {

// objtool's standard streams as the history commands' output.
class StreamOut final : public TextOut {
 public:
  // Keeps a reference, not a copy, so the stream must outlive this object; the commands below meet
  // that by making theirs as locals over the streams of io.
  explicit StreamOut(std::ostream& stream) : stream_(stream) {}
  void Write(const std::string& text) override { stream_ << text; }

 private:
  std::ostream& stream_;
};

}  // namespace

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
  // -1 means no kind was asked for: RunRestore then puts back the whole store or, for an entry
  // that holds one picture, takes the kind that entry names.
  int kind = -1;
  std::string error;
  if (!KindOption(args, &kind, &error)) return io.Usage(error);
  bool colour = false;
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  std::string path;
  // The entry takes position 0, so FILE is at 1 here: in "restore 2 objects" the entry is 2 and
  // the store is objects.
  if (!SavedStorePath(args, 1, &path, &error)) return io.Usage(error);
  StreamOut out(io.out), err(io.err);
  // The entry goes on as typed; RunRestore looks it up in the history, so an unknown one ends
  // there as a failure and not as a usage error.
  return RunRestore(args.positional[0], path, kind, !colour, out, err);
}
