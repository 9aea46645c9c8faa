// The store's pictures drawn as text, for `objtool show`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/store.h"

// 12 lines of 16 hex digits 0 to F, one per cell, row 0 first; a value
// outside 0 to 15 shows as "?".
std::string PlainPicture(const ObjectImage& image);

// 6 lines of 16 upper half blocks, each the cell of an even row in the
// foreground over the cell below it in the background, in the editor's
// exact colours (24-bit ANSI escapes). A pair of cells holding a value
// outside 0 to 15 shows as "?" in the terminal's own colours. Without
// `true_colour`, the 16 standard ANSI colours instead (StandardColourPair).
std::string ColourPicture(const ObjectImage& image, bool true_colour = true);

// The same two drawings of any grid of `width` x `height` cells, the cell
// in column x, row y holding cell(x, y): a level, say.
using CellAt = std::function<int32_t(int x, int y)>;
std::string PlainCells(int width, int height, const CellAt& cell);
std::string ColourCells(int width, int height, const CellAt& cell, bool true_colour = true);

// Each chosen picture under its kind's name, with an empty line between
// two pictures. `only` is a kind index 0 to 2, or -1 for all three.
std::string ShowPictures(const StorePictures& pictures, int only, bool plain,
                         bool true_colour = true);
