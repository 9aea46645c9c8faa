#include "tools/picture_png.h"

#include <cstdio>

#include "display/palette.h"
#include "store/object_image.h"
#include "tools/png_reader.h"

namespace {

std::string CellName(int column, int row) {
  return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

std::string Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The palette index of exactly this colour, or -1.
int PaletteIndexOf(const uint16_t* rgba) {
  if (rgba[3] != 0xFFFF) return -1;
  for (int index = 0; index < kPaletteColours; ++index) {
    const uint32_t argb = PaletteArgb(index);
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

bool PicturePixels(const StorePictures& pictures, int only, int scale,
                   std::vector<uint8_t>* pixels, int* width, int* height, std::string* error) {
  const int first = only < 0 ? 0 : only;
  const int count = only < 0 ? kKindCount : 1;
  *width = count * kImageColumns * scale;
  *height = kImageRows * scale;
  pixels->assign(static_cast<size_t>(*width) * *height, 0);
  for (int k = 0; k < count; ++k) {
    const ObjectImage& image = pictures[first + k];
    for (int column = 0; column < kImageColumns; ++column) {
      for (int row = 0; row < kImageRows; ++row) {
        const int32_t value = image[CellIndex(column, row)];
        if (!IsPaletteColour(value)) {
          *error = std::string("the ") + kKindNames[first + k] + "'s " + CellName(column, row) +
                   " holds " + std::to_string(value) + ", which is not a colour 0 to 15";
          return false;
        }
        const int left = (k * kImageColumns + column) * scale;
        for (int y = row * scale; y < (row + 1) * scale; ++y) {
          uint8_t* line = pixels->data() + static_cast<size_t>(y) * *width;
          for (int x = left; x < left + scale; ++x) line[x] = static_cast<uint8_t>(value);
        }
      }
    }
  }
  return true;
}

bool ImportPng(const std::string& path, int scale, ObjectImage* image, std::string* error) {
  int cell = scale;
  auto accept_size = [&](uint32_t width, uint32_t height, std::string* why) {
    if (scale == 0) {
      const uint32_t n = width / kImageColumns;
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
  RgbaImage rgba;
  if (!ReadPngRgba16(path, accept_size, &rgba, error)) return false;

  ObjectImage read{};
  for (int column = 0; column < kImageColumns; ++column) {
    for (int row = 0; row < kImageRows; ++row) {
      auto pixel = [&](int x, int y) {
        return &rgba.samples[(static_cast<size_t>(y) * rgba.width + x) * 4];
      };
      const uint16_t* first = pixel(column * cell, row * cell);
      for (int y = row * cell; y < (row + 1) * cell; ++y) {
        for (int x = column * cell; x < (column + 1) * cell; ++x) {
          const uint16_t* p = pixel(x, y);
          if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2] || p[3] != first[3]) {
            *error = path + ": mixed colours " + ColourName(first[0], first[1], first[2], first[3]) +
                     " and " + ColourName(p[0], p[1], p[2], p[3]) + " in one cell, at " +
                     CellName(column, row);
            return false;
          }
        }
      }
      const int index = PaletteIndexOf(first);
      if (index < 0) {
        *error = path + ": colour " + ColourName(first[0], first[1], first[2], first[3]) +
                 " is not one of the editor's 16 colours, at " + CellName(column, row);
        return false;
      }
      read[CellIndex(column, row)] = index;
    }
  }
  *image = read;
  return true;
}
