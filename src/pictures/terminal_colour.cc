/*
 * Parses the colour option and settles, from it, the environment's values and the kind of output,
 * whether to use colour.
 */
#include "pictures/terminal_colour.h"

#include <cstring>

bool ParseColourChoice(const std::string& text, ColourChoice* choice) {
  if (text == "auto") {
    *choice = ColourChoice::kAuto;
  } else if (text == "always") {
    *choice = ColourChoice::kAlways;
  } else if (text == "never") {
    *choice = ColourChoice::kNever;
  } else {
    return false;
  }
  return true;
}

bool UseColour(ColourChoice choice, bool output_is_terminal, const char* no_color,
               const char* term) {
  // An explicit choice is settled here, so NO_COLOR, TERM and the terminal test matter only for
  // auto.
  if (choice != ColourChoice::kAuto) return choice == ColourChoice::kAlways;
  if (no_color && no_color[0] != '\0') return false;
  if (term && std::strcmp(term, "dumb") == 0) return false;
  return output_is_terminal;
}
