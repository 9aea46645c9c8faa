/*
 * Compares two stores kind by kind and prints the pictures whose cells differ. Both stores are
 * read before the first picture is printed, so an unreadable NEW leaves standard output empty.
 * Notes and failures go to io.err, which keeps the comparison on io.out free of them.
 */
#include "objtool/diff_command.h"

#include <cstdlib>

#include "objtool/colour_option.h"
#include "objtool/exit_status.h"
#include "objtool/objtool_lines.h"
#include "pictures/picture_compare.h"
#include "pictures/standard_colours.h"
#include "store/store.h"
#include "store/store_side.h"

const char* const kDiffHelp =
    "Usage: objtool diff OLD NEW [--plain] [--color WHEN]\n"
    "Compares the pictures of the stores OLD and NEW as the editor reads them\n"
    "(\"-\" is standard input, for one of the two). Each picture that differs\n"
    "gets a line with its name and how many cells changed, then OLD, NEW and\n"
    "the changed cells side by side, drawn as objtool show draws them. Equal\n"
    "pictures print nothing. As git difftool --extcmd \"objtool diff\" it shows\n"
    "the pictures of two commits.\n"
    "\n"
    "  -p, --plain         hex digits 0 to F, and the changed cells as \"x\"\n"
    "      --color WHEN    auto (the default): colour when standard output is a\n"
    "                      terminal, unless NO_COLOR is set and not empty or\n"
    "                      TERM is dumb; always; never\n"
    "\n"
    "Exit status: 0 when the pictures are the same, 1 when they differ, 2 for\n"
    "a usage error or a store that cannot be read, as diff's.\n";

int RunDiff(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() != 2) return io.Usage("needs two stores: diff OLD NEW");
  // Reading OLD would use up standard input and leave nothing for NEW.
  if (args.positional[0] == "-" && args.positional[1] == "-") {
    return io.Usage("only one of OLD and NEW can be standard input");
  }
  bool colour = false;
  std::string error;
  // Settled before the stores are opened, so a bad --color value is reported without reading
  // anything.
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  StoreSide sides[2];
  for (int side = 0; side < 2; ++side) {
    const std::string& path = args.positional[side];
    Failure failure;
    if (!ReadStoreSide(path, &sides[side], &failure)) {
      io.FailOnStore(failure);
      // FailOnStore returns 1, which from this command would mean that the pictures differ, so its
      // result is dropped in favour of 2.
      return kExitUsage;
    }
    // as show reads a store the editor reads only in part
    if (sides[side].integers < kStoreIntegers) {
      io.err << "objtool: note: only " << sides[side].integers << " of the " << kStoreIntegers
             << " values of " << path
             << " can be read; the others are taken as 0 (see objtool check)\n";
    }
  }
  const bool true_colour = TerminalHasTrueColour(std::getenv("COLORTERM"));
  bool differ = false;
  for (int kind = 0; kind < kKindCount; ++kind) {
    const ObjectImage& old_picture = sides[0].pictures[kind];
    const ObjectImage& new_picture = sides[1].pictures[kind];
    const CellMarks changed = DifferentCells(old_picture, new_picture);
    const int count = MarkedCount(changed);
    if (count == 0) continue;
    // differ is still false at the first changed picture, so blank lines fall only between
    // pictures: with floor and player changed, one is printed, before player.
    if (differ) io.out << '\n';
    differ = true;
    io.out << kKindNames[kind] << ": " << count << " of " << kImageCells << " cells changed\n"
           << SideBySide("old", old_picture, "new", new_picture, "changed", changed, !colour,
                         true_colour);
  }
  return differ ? kExitFailure : kExitSuccess;
}
