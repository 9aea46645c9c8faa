/*
 * Turns stored pictures into rows of palette indices for an indexed image, and names colours and
 * cells for messages. CheckExportColours has to accept the chosen pictures first, since
 * ExportImage::Row cannot report a bad cell and draws it as index 0. An ExportImage keeps a
 * reference to the pictures, so they must outlive it. Reading an image back is left to
 * ImportPictures.
 */
#include "pictures/picture_png.h"

#include <cstdio>

#include "image/palette.h"
#include "pictures/picture_import.h"
#include "store/object_image.h"

namespace {

std::string CellName(int column, int row) {
  return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

}  // namespace

std::string ColourName(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha) {
  const uint16_t samples[4] = {red, green, blue, alpha};
  bool eight_bit = true;
  // A sample widened from 8 bits repeats its byte, so 0xABAB passes and prints as AB; a single
  // sample such as 0xAB00 makes them all print four digits.
  for (uint16_t s : samples) eight_bit = eight_bit && (s >> 8) == (s & 0xFF);
  const int shown = alpha == 0xFFFF ? 3 : 4;
  std::string name = "#";
  for (int i = 0; i < shown; ++i) {
    char hex[8];
    if (eight_bit) {
      std::snprintf(hex, sizeof hex, "%02X", samples[i] >> 8);
    } else {
      std::snprintf(hex, sizeof hex, "%04X", samples[i]);
    }
    name += hex;
  }
  return name;
}

bool CheckExportColours(const StorePictures& pictures, int only, std::string* error) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (only >= 0 && kind != only) continue;
    for (int column = 0; column < kImageColumns; ++column) {
      for (int row = 0; row < kImageRows; ++row) {
        const int32_t value = pictures[kind][CellIndex(column, row)];
        if (!IsPaletteColour(value)) {
          *error = std::string("the ") + kKindNames[kind] + "'s " + CellName(column, row) +
                   " holds " + std::to_string(value) + ", which is not a colour 0 to 15";
          return false;
        }
      }
    }
  }
  return true;
}

ExportImage::ExportImage(const StorePictures& pictures, int only, int scale)
    : pictures_(pictures),
      first_(only < 0 ? 0 : only),
      count_(only < 0 ? kKindCount : 1),
      scale_(scale) {}

void ExportImage::Row(int y, uint8_t* row) const {
  // At scale 4, rows 0 to 3 read cell row 0 and rows 4 to 7 cell row 1; a scale of 0 would divide
  // by zero.
  const int cell_row = y / scale_;
  for (int k = 0; k < count_; ++k) {
    const ObjectImage& image = pictures_[first_ + k];
    for (int column = 0; column < kImageColumns; ++column) {
      const int32_t value = image[CellIndex(column, cell_row)];
      const uint8_t index = IsPaletteColour(value) ? static_cast<uint8_t>(value) : 0;
      // At scale 4, column 2 of the second picture starts at byte (16 + 2) * 4 = 72.
      uint8_t* cell = row + (k * kImageColumns + column) * scale_;
      for (int x = 0; x < scale_; ++x) cell[x] = index;
    }
  }
}

bool ImportPng(const std::string& path, int scale, ObjectImage* image, Failure* failure) {
  PictureImport how;
  how.scale = scale;
  return ImportPictures(path, how, image, nullptr, failure);
}
