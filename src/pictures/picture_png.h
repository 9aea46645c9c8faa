// The store's pictures as indexed PNG images in the editor's 16 colours,
// and a picture read back from such an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/failure.h"
#include "store/store.h"

// The largest number of pixels on a side of one cell.
constexpr int kMaxScale = 256;

// False with *error when a cell of a chosen picture holds no colour 0 to
// 15. `only` is a kind index 0 to 2, or -1 for all three.
bool CheckExportColours(const StorePictures& pictures, int only, std::string* error);

// The image export writes: the chosen pictures side by side in store
// order, each cell scale x scale pixels, as palette indices made one row
// at a time. Its cells must have passed CheckExportColours.
class ExportImage {
 public:
  ExportImage(const StorePictures& pictures, int only, int scale);
  int width() const { return count_ * kImageColumns * scale_; }
  int height() const { return kImageRows * scale_; }
  // Fills width() palette indices of row y.
  void Row(int y, uint8_t* row) const;

 private:
  const StorePictures& pictures_;
  int first_;
  int count_;
  int scale_;
};

// Reads a PNG of 16 x 12 cells of scale x scale pixels (scale 0: as many
// as the image's width gives), each cell all one of the 16 colours, into
// *image: ImportPictures of one picture, without --nearest.
bool ImportPng(const std::string& path, int scale, ObjectImage* image, Failure* failure);

// "#RRGGBB", with "AA" added when not opaque; 16-bit samples that do not
// come from 8-bit ones show all 16 bits of each.
std::string ColourName(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha);
