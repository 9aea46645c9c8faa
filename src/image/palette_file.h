// The editor's 16 colours as palette files for other pixel editors.
#pragma once

#include <string>

// A GIMP palette (.gpl), which GIMP, Aseprite and most pixel editors load:
// one line "R G B<tab>label" per colour, in palette-index order.
std::string GimpPalette();

// A .hex palette: one colour a line as six lower-case hex digits.
std::string HexPalette();
