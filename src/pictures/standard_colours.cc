#include "pictures/standard_colours.h"

#include <cstring>

namespace {

constexpr const char* kLowerHalfBlock = "\xE2\x96\x84";  // U+2584
constexpr const char* kFullBlock = "\xE2\x96\x88";       // U+2588

// ANSI's colour numbers run black, red, green, yellow, blue, magenta,
// cyan, white; the palette's black, blue, green, cyan, red, magenta,
// brown, grey.
constexpr int kAnsiNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameter of a palette colour: 30 to 37 or 90 to 97 in the
// foreground, 40 to 47 or 100 to 107 in the background.
int Parameter(int colour, bool background) {
  const int base = colour < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
  return base + kAnsiNumber[colour & 7];
}

std::string Escape(int foreground, int background) {
  return "\x1b[" + std::to_string(Parameter(foreground, false)) + ";" +
         std::to_string(Parameter(background, true)) + "m";
}

}  // namespace

bool TerminalHasTrueColour(const char* colorterm) {
  return colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

CellPair StandardColourPair(int top, int bottom) {
  if (bottom < 8) return {Escape(top, bottom), kUpperHalfBlock};
  if (top < 8) return {Escape(bottom, top), kLowerHalfBlock};
  // both light: one colour is a full block over black
  if (top == bottom) return {Escape(top, 0), kFullBlock};
  return {Escape(top, bottom), kUpperHalfBlock};
}
