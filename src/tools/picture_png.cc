/*
 * Turns the store's pictures into rows of palette indices for an indexed PNG, and reads one
 * picture back from a PNG of single-coloured cells. On the way out, CheckExportColours names a
 * cell that holds no palette colour, and ExportImage then fills whatever row it is asked for,
 * keeping no pixels itself. On the way in, ImportPng gives ReadPngRows two callbacks, one to
 * settle the cell size and one to gather each cell's colours, and judges the cells only after the
 * last pixel has come.
 */
#include "tools/picture_png.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "image/palette.h"
#include "store/object_image.h"
#include "image/png_reader.h"

namespace {

std::string CellName(int column, int row) {
  return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

std::string Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The palette index of exactly this colour, or -1.
int PaletteIndexOf(const uint16_t* rgba) {
  // A pixel that is not fully opaque matches nothing, even when its red, green and blue are those
  // of a palette colour.
  if (rgba[3] != 0xFFFF) return -1;
  for (int index = 0; index < kPaletteColours; ++index) {
    const uint32_t argb = PaletteArgb(index);
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF becomes
    // 0xFFFF, full scale at 16 bits.
    if (rgba[0] == (argb >> 16 & 0xFF) * 257 && rgba[1] == (argb >> 8 & 0xFF) * 257 &&
        rgba[2] == (argb & 0xFF) * 257)
      return index;
  }
  return -1;
}

}  // namespace

std::string ColourName(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha) {
  const uint16_t samples[4] = {red, green, blue, alpha};
  bool eight_bit = true;
  // One sample with unequal halves puts the whole name in four-digit form: 0x8080 alone shows as
  // 80, but beside a 0x8081 it shows as 8080.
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

// Stops at the first bad cell, column by column within each kind, and sets *error only then. A
// negative `only` checks every kind.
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

// `row` must have room for count_ x kImageColumns x scale_ bytes. At scale 8, column 2 of the
// second picture shown fills bytes 144 to 151, from (16 + 2) * 8.
void ExportImage::Row(int y, uint8_t* row) const {
  const int cell_row = y / scale_;
  for (int k = 0; k < count_; ++k) {
    const ObjectImage& image = pictures_[first_ + k];
    for (int column = 0; column < kImageColumns; ++column) {
      const int32_t value = image[CellIndex(column, cell_row)];
      // The index has to stay inside the palette, so a value outside it is drawn as colour 0.
      const uint8_t index = IsPaletteColour(value) ? static_cast<uint8_t>(value) : 0;
      uint8_t* cell = row + (k * kImageColumns + column) * scale_;
      for (int x = 0; x < scale_; ++x) cell[x] = index;
    }
  }
}

namespace {

// What the pixels of one cell have shown so far, in whatever order they
// came: its top-left pixel's colour, and whether another colour was seen.
struct CellColours {
  uint16_t top_left[4] = {0, 0, 0, 0};
  uint16_t first[4] = {0, 0, 0, 0};      // the first pixel that came
  uint16_t different[4] = {0, 0, 0, 0};  // the first that differs from it
  bool seen = false;
  bool mixed = false;
};

bool SameColour(const uint16_t* a, const uint16_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

std::string RgbaName(const uint16_t* rgba) {
  return ::ColourName(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace

bool ImportPng(const std::string& path, int scale, ObjectImage* image, std::string* error) {
  int cell = scale;
  auto accept_size = [&](uint32_t width, uint32_t height, std::string* why) {
    if (scale == 0) {
      const uint32_t n = width / kImageColumns;
      // The division rounds down, so the products are compared again: 128 x 96 gives cells of 8,
      // while 130 x 96 also gives n = 8 but is refused. Requiring n >= 1 keeps `cell`, a divisor
      // in take_row, from becoming 0.
      if (n >= 1 && width == n * kImageColumns && height == n * kImageRows) {
        if (n <= static_cast<uint32_t>(kMaxScale)) {
          cell = static_cast<int>(n);
          return true;
        }
        *why = Size(width, height) + ": cells larger than " + std::to_string(kMaxScale) + " x " +
               std::to_string(kMaxScale) + " pixels";
        return false;
      }
      *why = Size(width, height) + ", not 16 x 12 cells of N x N pixels";
      return false;
    }
    const uint32_t want_width = static_cast<uint32_t>(kImageColumns * scale);
    const uint32_t want_height = static_cast<uint32_t>(kImageRows * scale);
    if (width == want_width && height == want_height) return true;
    *why = Size(width, height) + ", not 16 x 12 cells of " + std::to_string(scale) + " x " +
           std::to_string(scale) + " pixels (" + Size(want_width, want_height) + ")";
    return false;
  };

  // each pixel is compared with its cell's as it comes: a few rows in memory
  std::array<CellColours, kImageCells> cells;
  auto take_row = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t count, const uint16_t* rgba) {
    const int row = static_cast<int>(y) / cell;
    const bool top = static_cast<int>(y) % cell == 0;
    for (uint32_t i = 0; i < count; ++i) {
      // A call may bring only every dx-th pixel of a row, starting at x0, so the position in the
      // image is worked out before the cell. With cells of 8, x = 17 and y = 9 fall in column 2,
      // row 1.
      const uint32_t x = x0 + i * dx;
      CellColours& colours = cells[CellIndex(static_cast<int>(x) / cell, row)];
      const uint16_t* pixel = rgba + i * 4;
      if (top && static_cast<int>(x) % cell == 0) std::copy(pixel, pixel + 4, colours.top_left);
      if (!colours.seen) {
        colours.seen = true;
        std::copy(pixel, pixel + 4, colours.first);
      } else if (!colours.mixed && !SameColour(pixel, colours.first)) {
        colours.mixed = true;
        std::copy(pixel, pixel + 4, colours.different);
      }
    }
  };
  if (!ReadPngRows(path, accept_size, take_row, error)) return false;

  // the first bad cell column by column, as the store holds them
  ObjectImage read{};
  for (int column = 0; column < kImageColumns; ++column) {
    for (int row = 0; row < kImageRows; ++row) {
      const CellColours& colours = cells[CellIndex(column, row)];
      if (colours.mixed) {
        // the top-left colour, and one the cell holds besides it
        const uint16_t* other =
            SameColour(colours.first, colours.top_left) ? colours.different : colours.first;
        *error = path + ": mixed colours " + RgbaName(colours.top_left) + " and " +
                 RgbaName(other) + " in one cell, at " + CellName(column, row);
        return false;
      }
      // The cell is known to be uniform here, so its top-left colour speaks for all its pixels.
      const int index = PaletteIndexOf(colours.top_left);
      if (index < 0) {
        *error = path + ": colour " + RgbaName(colours.top_left) +
                 " is not one of the editor's 16 colours, at " + CellName(column, row);
        return false;
      }
      read[CellIndex(column, row)] = index;
    }
  }
  *image = read;
  // *image is assigned only once every cell has passed, so a failed import leaves the caller's
  // picture as it was.
  return true;
}
