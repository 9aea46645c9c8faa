/*
 * Reads a store's pictures and writes them as a PNG image and, if asked, a JSON description of it.
 * Each output is an ExportTarget taken through Look, Open and Commit: Look only inspects the path,
 * Open provides the descriptor, and Commit finishes the output. Both targets are looked at before
 * either is opened. The image is committed before the description is opened, so a failure in the
 * description leaves the new image in place.
 */
#include "objtool/export_command.h"

#include <cerrno>

#include "files/byte_source.h"
#include "files/replace_file.h"
#include "files/utf8.h"
#include "image/palette_colours.h"
#include "image/png_file.h"
#include "objtool/command_values.h"
#include "objtool/exit_status.h"
#include "objtool/export_target.h"
#include "pictures/picture_png.h"
#include "pictures/sprite_sheet.h"
#include "store/store.h"
#include "store/store_paths.h"

// The ranges are written out as text here, so a change to kMaxScale or to the palette's size needs
// a change in this text too.
const char* const kExportHelp =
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

int RunExport(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  if (!args.Has("output")) return io.Usage("no image to write; give one with -o OUT.png");
  const std::string output = args.options.at("output");
  if (output.empty()) return io.Usage("the image to write has an empty name");
  // The description records the image's file name, and standard output has none to record.
  if (args.Has("json") && (output == "-" || args.options.at("json").empty())) {
    return io.Usage("--json describes an image file: give both a name");
  }
  // JSON holds only UTF-8: refused before anything is written
  if (args.Has("json") && !IsUtf8(BaseName(output))) {
    return io.FailOn(output, "its name is not UTF-8, which the JSON description cannot hold; "
                             "nothing exported");
  }
  // -1 means all three pictures, and stays when --kind is not given.
  int kind = -1;
  int scale = 1;
  std::string error;
  if (!KindOption(args, &kind, &error)) return io.Usage(error);
  if (args.Has("scale") && !ParseScale(args.options.at("scale"), &scale, &error)) {
    return io.Usage(error);
  }
  // -1 stands for no transparent colour; 0 could not, being a colour itself.
  int transparent = -1;
  if (args.Has("transparent") && !ParseColour(args.options.at("transparent"), &transparent, &error)) {
    return io.Usage(error);
  }
  const std::string path = StorePath(args, 0);
  StorePictures pictures;
  ByteSource in;
  // ReadPictures has already written the failure's line, so only the status is left to return.
  if (!ReadPictures(path, in, &pictures, io)) return kExitFailure;

  // everything that can refuse does so before anything is written
  ExportTarget target;
  Failure failure;
  if (!target.Look(output, &failure)) return io.Fail(failure);
  // Is compares device and inode, not names, so the store is recognised through a link or another
  // spelling of its path as well.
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
    // When neither file exists yet there are no inodes to compare, and SameFile goes by their
    // canonical paths. Without this test the description would replace the image just written.
    if (json.SameFile(target)) {
      return io.FailOn(json_path, "is the image " + output +
                                      "; the description needs a file of its own");
    }
  }
  // The last check before Open, so a store with a value outside the palette leaves an existing
  // OUT.png untouched.
  if (!CheckExportColours(pictures, kind, &error)) {
    return io.FailOn(path, error + "; nothing exported");
  }
  if (!target.Open(&failure)) return io.Fail(failure);
  const ExportImage image(pictures, kind, scale);
  // Draws row y of the image into the writer's buffer. The lambda holds image by reference, so
  // image must live until WriteIndexedPngTo returns.
  const auto rows = [&](int y, uint8_t* row) { image.Row(y, row); };
  // Commit runs only if the write succeeded, so a partly written image does not replace a regular
  // OUT.png. On failure the target's destructor does the cleaning up.
  if (!WriteIndexedPngTo(target.fd(), image.width(), image.height(), kPaletteColours, rows,
                         output, &failure, transparent) ||
      !target.Commit(&failure)) {
    return io.Fail(failure);
  }
  if (with_json) {
    // the sprite sheet's description, once the image is in place
    const std::string& json_path = args.options.at("json");
    // Takes the same kind, scale and transparent colour as the image, so that the rectangles match
    // its pixels.
    const std::string text = SpriteSheetJson(BaseName(output), kind, scale, transparent);
    if (!json.Open(&failure)) return io.Fail(failure);
    // errno is read straight after WriteAll fails, before another call can change it.
    if (!WriteAll(json.fd(), text.data(), text.size())) {
      return io.Fail(MakeFailure(Step::kWrite, json_path, errno));
    }
    if (!json.Commit(&failure)) return io.Fail(failure);
  }
  return kExitSuccess;
}
