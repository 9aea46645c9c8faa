/*
 * Builds an expected screen in a buffer of its own, without the console's drawing calls; only the
 * glyph shapes come from the shared font. Everything goes through a clipped Plot that overwrites,
 * so where shapes overlap the later one wins. SameScreen then compares the result with the screen
 * a run left.
 */
#include "support/sketch.h"

#include <algorithm>

#include "display/vga.h"
#include "support/region.h"

Sketch::Sketch() : pixels_(kScreenWidth * kScreenHeight, 0) {}

void Sketch::Plot(int x, int y, int colour) {
  if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight)
    pixels_[y * kScreenWidth + x] = static_cast<uint8_t>(colour);
}

void Sketch::Box(int x, int y, int x2, int y2, int colour) {
  for (int row = y; row <= y2; ++row)
    for (int col = x; col <= x2; ++col) Plot(col, row, colour);
}

// Only the set bits of a glyph are plotted, so whatever was drawn behind the text stays visible.
void Sketch::Text(int x, int y, const std::string& text, int colour) {
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (gl_font8x8[static_cast<unsigned char>(text[i]) * 8 + r] & (0x80 >> c))
          Plot(x + 8 * static_cast<int>(i) + c, y + r, colour);
}

void Sketch::Raised(const ButtonPlace& b) {
  Box(b.x, b.y, b.x2, b.y2, 1);
  // The light edges stop one pixel short, which leaves the top right and bottom left corners in
  // colour 1.
  Box(b.x, b.y, b.x2 - 1, b.y, 9);
  Box(b.x, b.y, b.x, b.y2 - 1, 9);
  Text(b.textX, b.textY, b.label);
}

void Sketch::Pressed(const ButtonPlace& b) {
  // Only the four edges are drawn and the inside stays as it was. The order settles the corners:
  // the top left ends as 0, the other three as 9.
  Box(b.x, b.y, b.x2, b.y, 1);
  Box(b.x, b.y, b.x, b.y2, 0);
  Box(b.x2, b.y, b.x2, b.y2, 9);
  Box(b.x, b.y2, b.x2, b.y2, 9);
  Text(b.textX, b.textY, b.label);
}

void Sketch::Pointer(int x, int y, int colour) {
  // The offsets are symmetrical about (x, y) and reach 3 pixels each way.
  static const int kShape[17][2] = {{0, 0},   {0, 3},   {0, -3}, {3, 0},   {-3, 0}, {1, 3},
                                    {-1, 3},  {1, -3},  {-1, -3}, {3, 1},  {-3, 1}, {3, -1},
                                    {-3, -1}, {2, 2},   {-2, 2}, {2, -2},  {-2, -2}};
  for (const auto& d : kShape) Plot(x + d[0], y + d[1], colour);
}

::testing::AssertionResult SameScreen(const ScreenRun& run, const Sketch& expected) {
  int bad = 0, first = -1;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    if (run.screen[i] != expected.data()[i] && bad++ == 0) first = i;
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  // The report shows a 40 x 14 window around the first difference, held at the left and top edges:
  // a difference at (5, 100) gives a window from (0, 94).
  const int x = std::max(0, first % kScreenWidth - 16);
  const int y = std::max(0, first / kScreenWidth - 6);
  return ::testing::AssertionFailure()
         << bad << " pixel(s) differ from the expected screen\n"
         << RegionIs(run.pixels(), x, y, RegionRows(expected.data(), x, y, 40, 14)).message();
}
