// The store's pictures as indexed PNG images in the editor's 16 colours,
// and a picture read back from such an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"

// The largest number of pixels on a side of one cell.
constexpr int kMaxScale = 256;

// The chosen pictures side by side in store order, each cell scale x scale
// pixels, as palette indices row by row. `only` is a kind index 0 to 2,
// or -1 for all three. False when a cell holds no colour 0 to 15. Written
// by WriteIndexedPng with a palette of 16, they are the image export makes.
bool PicturePixels(const StorePictures& pictures, int only, int scale,
                   std::vector<uint8_t>* pixels, int* width, int* height, std::string* error);

// Reads a PNG of 16 x 12 cells of scale x scale pixels (scale 0: as many
// as the image's width gives), each cell all one of the 16 colours, into
// *image. False with "PATH: what[, at cell (c, r)]" otherwise; cells are
// looked at column by column, as the store holds them.
bool ImportPng(const std::string& path, int scale, ObjectImage* image, std::string* error);

// "#RRGGBB", with "AA" added when not opaque; 16-bit samples that do not
// come from 8-bit ones show all 16 bits of each.
std::string ColourName(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha);
