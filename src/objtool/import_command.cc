/*
 * Reads one picture, or a sheet of all three, from a PNG image and saves it into a store. Control
 * runs one way: the arguments become a PictureImport and a store path, the path is checked, the
 * image is read into a local StorePictures, and only then is that handed to a save. Each step
 * returns on failure, so a bad option, path or image ends the command before the store is written.
 * Notes and the save's report go to io.err.
 */
#include "objtool/import_command.h"

#include "objtool/command_values.h"
#include "objtool/exit_status.h"
#include "objtool/objtool_lines.h"
#include "pictures/picture_import.h"
#include "store/store.h"
#include "store/store_paths.h"

const char* const kImportHelp =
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

int RunImport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() < 2) return io.Usage("needs a kind and an image: import KIND IN.png");
  if (args.positional.size() > 3) return io.Usage("too many arguments");
  // "all": a sheet of the three pictures side by side, as export writes it
  const bool all = args.positional[0] == "all";
  // Stays -1 for "all", which is not passed to ParseKind, so every later use of kind as an index
  // or an ObjectKind has to sit behind a test of all.
  int kind = -1;
  PictureImport how;
  // Has to agree with the target given to ImportPictures below: the whole array for a sheet, a
  // single element for one kind.
  how.pictures = all ? kKindCount : 1;
  how.nearest = args.Has("nearest");
  std::string error;
  if (!all && !ParseKind(args.positional[0], &kind, &error, true)) return io.Usage(error);
  // Without the option how.scale keeps its initial value, and the scale comes from the image's
  // width: a sheet 768 pixels wide gives 768 / 48 = 16 pixels per cell.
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
  // Only success counts here; the saves below are given path, not canonical.
  if (!CanonicalStorePath(path, &canonical, &failure)) return io.Fail(failure);
  // All three start zeroed, but for one kind only pictures[kind] is filled and passed on; the two
  // empty slots do not reach the store, since RewriteStoreAt gets a single picture.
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
  // Captures io by reference, which holds because settings is a local of this call and io outlives
  // it.
  settings.waiting = [&io](const std::string& store) { io.err << objtool::WaitingLine(store); };
  const SaveReport report = all ? SaveAllPicturesAt(path, pictures, settings)
                                : RewriteStoreAt(path, static_cast<ObjectKind>(kind),
                                                 pictures[kind], settings);
  // Written before the result is tested, so the report's lines come out for a failed save as well
  // as for a good one.
  io.err << objtool::SaveLines(report);
  return report.saved() ? kExitSuccess : kExitFailure;
}
