/*
 * Settles whether a command draws in colour from its options, its output and the environment.
 */
#include "objtool/colour_option.h"

#include <cstdlib>

#include "pictures/terminal_colour.h"

bool WantsColour(const CommandArgs& args, const Streams& io, bool* colour, std::string* error) {
  ColourChoice choice = ColourChoice::kAuto;
  // Parsed before --plain is considered, so a wrong --color value is refused even with --plain;
  // *colour is then left untouched.
  if (args.Has("color") && !ParseColourChoice(args.options.at("color"), &choice)) {
    *error = "--color must be auto, always or never, not \"" + args.options.at("color") + "\"";
    return false;
  }
  *colour = !args.Has("plain") && UseColour(choice, io.output_is_terminal, std::getenv("NO_COLOR"),
                                            std::getenv("TERM"));
  return true;
}
