// objedit's icon: a player picture of 16 x 12 cells in the 16 colours, as
// the desktop's icons and the window's own icon show it.
#pragma once

#include <cstdint>
#include <vector>

// The palette entry of the icon's clear pixels, after the 16 colours; an
// icon's palette is the first kIconPaletteSize default colours.
constexpr int kIconClear = 16;
constexpr int kIconPaletteSize = kIconClear + 1;

// The icon as size x size palette indices, row after row, for a size that
// is a multiple of 16: each cell a square of size / 16 pixels (nearest
// neighbour, so it stays crisp), the picture in the middle of the square
// between clear bands.
std::vector<uint8_t> DrawIcon(int size);
