#include "objtool/show_command.h"

#include <cstdlib>

#include "files/byte_source.h"
#include "objtool/colour_option.h"
#include "objtool/command_values.h"
#include "objtool/exit_status.h"
#include "pictures/picture_text.h"
#include "pictures/standard_colours.h"
#include "store/store.h"
#include "store/store_check.h"
#include "store/store_side.h"

const char* const kShowHelp =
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

namespace {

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

}  // namespace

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
