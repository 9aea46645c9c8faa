// The icons at every size: square, the 16 x 12 picture between clear bands,
// each cell a uniform square of one of the 16 colours, and the same picture
// at every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "image/palette.h"
#include "image/png_reader.h"

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 12;

// A whole icon as 16-bit RGBA samples, row after row.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> samples;
};

// 0xAARRGGBB of one pixel
uint32_t Argb(const RgbaImage& image, int x, int y) {
  const uint16_t* s = &image.samples[(static_cast<size_t>(y) * image.width + x) * 4];
  return static_cast<uint32_t>(s[3] >> 8) << 24 | static_cast<uint32_t>(s[0] >> 8) << 16 |
         static_cast<uint32_t>(s[1] >> 8) << 8 | static_cast<uint32_t>(s[2] >> 8);
}

RgbaImage ReadIcon(int size) {
  const std::string name = std::to_string(size) + "x" + std::to_string(size);
  const std::string path = std::string(ICON_FOLDER) + "/" + name + "/apps/objedit.png";
  RgbaImage image;
  Failure failure;
  const auto any_size = [&image](uint32_t width, uint32_t height, std::string*) {
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.samples.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
  };
  const auto keep_row = [&image](uint32_t y, uint32_t x0, uint32_t dx, uint32_t count,
                                 const uint16_t* rgba) {
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = (static_cast<size_t>(y) * image.width + x0 + i * dx) * 4;
      std::copy(rgba + i * 4, rgba + i * 4 + 4, image.samples.begin() + at);
    }
  };
  EXPECT_TRUE(ReadPngRows(path, any_size, keep_row, &failure)) << failure;
  return image;
}

// the picture's cells, column by column, as the icon of `size` shows them
std::vector<uint32_t> Cells(const RgbaImage& image, int size) {
  std::set<uint32_t> colours;
  for (int c = 0; c < 16; ++c) colours.insert(PaletteArgb(c));
  const int cell = size / kColumns;
  const int top = (size - kRows * cell) / 2;
  std::vector<uint32_t> cells;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t argb = Argb(image, x, y);
      if (y < top || y >= top + kRows * cell) {
        EXPECT_EQ(argb >> 24, 0u) << "a band pixel is not clear at " << x << ", " << y;
        continue;
      }
      EXPECT_EQ(colours.count(argb), 1u) << "not one of the 16 colours at " << x << ", " << y;
      // nearest neighbour: every pixel of a cell is the cell's first
      EXPECT_EQ(argb, Argb(image, x / cell * cell, top + (y - top) / cell * cell))
          << "a blurred cell at " << x << ", " << y;
    }
  }
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) cells.push_back(Argb(image, c * cell, top + r * cell));
  return cells;
}

TEST(Icon, EverySizeIsThePictureInCrispCells) {
  const RgbaImage smallest = ReadIcon(16);
  ASSERT_EQ(smallest.width, 16);
  const std::vector<uint32_t> picture = Cells(smallest, 16);
  // a picture, not a blank: more than one colour in it
  EXPECT_GT(std::set<uint32_t>(picture.begin(), picture.end()).size(), 3u);
  for (int size : {32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const RgbaImage image = ReadIcon(size);
    ASSERT_EQ(image.width, size);
    ASSERT_EQ(image.height, size);
    EXPECT_EQ(Cells(image, size), picture);
  }
}

}  // namespace
