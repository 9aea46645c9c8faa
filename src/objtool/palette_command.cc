/*
 * Writes the editor's palette to standard output in one of two text formats, and refuses bad
 * arguments before anything is written.
 */
#include "objtool/palette_command.h"

#include "image/palette_file.h"

const char* const kPaletteHelp =
    "Usage: objtool palette [--format gpl|hex]\n"
    "Writes the editor's 16 colours on standard output as a palette file for\n"
    "other pixel editors, in palette-index order, so that a colour's place in\n"
    "the file is its number 0 to 15. A picture painted with exactly these\n"
    "colours imports exactly.\n"
    "\n"
    "  -f, --format F   gpl (the default): a GIMP palette, with each colour's\n"
    "                   name, for GIMP, Aseprite and most pixel editors;\n"
    "                   hex: one colour a line as RRGGBB in lower case\n"
    "\n"
    "Exit status: 0 when written, 2 for a usage error.\n";

int RunPaletteCommand(const CommandArgs& args, const Streams& io) {
  if (!args.positional.empty()) return io.Usage("takes no arguments");
  // Without --format the GIMP form is written. The has-test must come first, because at() throws
  // for an option that was not given.
  const std::string format = args.Has("format") ? args.options.at("format") : "gpl";
  if (format == "gpl") {
    io.out << GimpPalette();
  } else if (format == "hex") {
    io.out << HexPalette();
  } else {
    // The comparison is exact, so "GPL" or an empty value ends here too, quoted back to the user.
    return io.Usage("the format must be gpl or hex, not \"" + format + "\"");
  }
  return 0;
}
