// The 16 standard ANSI colours, for terminals that do not say they draw
// 24-bit colour: the Linux console among them, whose 16 colours are
// exactly the editor's.
#pragma once

#include <string>

// Whether COLORTERM (its value, or null when unset) says the terminal
// draws 24-bit colour: "truecolor" or "24bit".
bool TerminalHasTrueColour(const char* colorterm);

// The glyph of a text cell whose top half is the foreground colour.
constexpr const char* kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
// The escape that ends every colour set before it.
constexpr const char* kColourReset = "\x1b[0m";

// How one text cell shows two picture cells, the top over the bottom.
struct CellPair {
  std::string escape;  // the colours to set
  const char* glyph;   // a half or full block
};

// Two palette colours 0 to 15 in the standard colours: a dark colour (0
// to 7) goes in the background where one of the two is dark, since some
// terminals, the Linux console among them, have no light backgrounds.
CellPair StandardColourPair(int top, int bottom);
