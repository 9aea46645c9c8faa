// The screen's place in a window of any size, the mapping of positions both
// ways, and the drawing of screen pixels into window pixels: no window
// needed, every window pixel checked.
#include "sdl/window_placement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/vga.h"

namespace {

// A placement as text lets one comparison cover scale and offset together, and a failure prints
// all three numbers.
std::string Describe(const WindowPlacement& p) {
  return "scale " + std::to_string(p.scale) + " at " + std::to_string(p.x) + "," +
         std::to_string(p.y);
}

// Position first, then size, as in "20,34 6x4"; the expected strings of the cover cases use this
// exact form.
std::string Describe(const WindowRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

// ------------------------------------------------------------------ placement

TEST(WindowPlacementTest, LargestWholeScaleThatFitsCentred) {
  struct Case {
    int width, height;
    const char* placement;
  };
  // Both sides must hold the scaled screen, so 1279 x 960 stays at scale 1 for want of one column.
  // The offset is half the space left over, rounded toward zero: 521 - 480 = 41 gives 20 above and
  // 21 below, and 1 - 640 = -639 gives -319.
  const Case cases[] = {
      {640, 480, "scale 1 at 0,0"},     {700, 521, "scale 1 at 30,20"},
      {1279, 960, "scale 1 at 319,240"}, {1280, 959, "scale 1 at 320,239"},
      {1280, 960, "scale 2 at 0,0"},    {1300, 1000, "scale 2 at 10,20"},
      {1920, 1000, "scale 2 at 320,20"}, {1920, 1440, "scale 3 at 0,0"},
      // smaller than the screen: never below 1, the screen's edges cut off
      {600, 400, "scale 1 at -20,-40"}, {1, 1, "scale 1 at -319,-239"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(WindowPlacement::ForWindow(c.width, c.height)), c.placement)
        << c.width << " x " << c.height;
}

TEST(WindowPlacementTest, WindowPositionsMapToTheNearestScreenPixel) {
  struct Case {
    int width, height;      // the window
    int window_x, window_y;
    int x, y;               // the screen pixel
  };
  // The offset is taken off, the rest divided by the scale, and the result held to 0..639 and
  // 0..479. At scale 2 with offset 10,20 the position 698,324 gives 688 / 2 = 344 and 304 / 2 =
  // 152. A negative offset works the same way: 0 - -20 = 20 in the 600 x 400 window.
  const Case cases[] = {
      // scale 1, letterbox 30 left and right, 20 above, 21 below
      {700, 521, 30, 20, 0, 0},      {700, 521, 29, 19, 0, 0},
      {700, 521, 669, 499, 639, 479}, {700, 521, 670, 500, 639, 479},
      {700, 521, 3, 300, 0, 280},    {700, 521, 699, 520, 639, 479},
      {700, 521, 300, 172, 270, 152},
      // scale 2, letterbox 10 left and right, 20 above and below
      {1300, 1000, 10, 20, 0, 0},    {1300, 1000, 11, 21, 0, 0},
      {1300, 1000, 12, 22, 1, 1},    {1300, 1000, 9, 19, 0, 0},
      {1300, 1000, 8, 18, 0, 0},     {1300, 1000, 3, 500, 0, 240},
      {1300, 1000, 1289, 979, 639, 479}, {1300, 1000, 1290, 980, 639, 479},
      {1300, 1000, 1299, 999, 639, 479}, {1300, 1000, 698, 324, 344, 152},
      // scale 3
      {1920, 1440, 5, 8, 1, 2},      {1920, 1440, 1919, 1439, 639, 479},
      // outside the window altogether
      {700, 521, -50, 10000, 0, 479},
      // a window smaller than the screen shows its middle
      {600, 400, 0, 0, 20, 40},      {600, 400, 599, 399, 619, 439},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a coordinate that ToScreen leaves unwritten fails the comparison.
    int x = -1, y = -1;
    WindowPlacement::ForWindow(c.width, c.height).ToScreen(c.window_x, c.window_y, &x, &y);
    EXPECT_EQ(std::to_string(x) + "," + std::to_string(y),
              std::to_string(c.x) + "," + std::to_string(c.y))
        << "window " << c.width << " x " << c.height << " at " << c.window_x << ","
        << c.window_y;
  }
}

TEST(WindowPlacementTest, ScreenPixelsMapToTheirCentreInTheWindow) {
  struct Case {
    int width, height;
    int x, y;
    int window_x, window_y;
  };
  // The centre lies scale / 2 window pixels into the block, rounded down. At scale 2, pixel
  // 300,240 gives 10 + 600 + 1 = 611 and 20 + 480 + 1 = 501; an even scale has no middle pixel, so
  // the one right of and below the middle is taken. At scale 3, 1,2 gives 3 + 1 = 4 and 6 + 1 = 7.
  const Case cases[] = {
      {640, 480, 300, 240, 300, 240},   {700, 521, 0, 0, 30, 20},
      {700, 521, 639, 479, 669, 499},   {1300, 1000, 0, 0, 11, 21},
      {1300, 1000, 300, 240, 611, 501}, {1300, 1000, 639, 479, 1289, 979},
      {1920, 1440, 1, 2, 4, 7},
      // off the screen: the nearest screen pixel's centre
      {1300, 1000, 700, -5, 1289, 21},
  };
  for (const Case& c : cases) {
    int wx = -1, wy = -1;
    WindowPlacement::ForWindow(c.width, c.height).ToWindow(c.x, c.y, &wx, &wy);
    EXPECT_EQ(std::to_string(wx) + "," + std::to_string(wy),
              std::to_string(c.window_x) + "," + std::to_string(c.window_y))
        << "window " << c.width << " x " << c.height << ", pixel " << c.x << "," << c.y;
  }
}

TEST(WindowPlacementTest, EveryWindowPixelOfAScreenPixelMapsBackToIt) {
  // Scales 1, 2 and 3, with and without a letterbox.
  for (const WindowPlacement& p : {WindowPlacement::ForWindow(700, 521),
                                   WindowPlacement::ForWindow(1300, 1000),
                                   WindowPlacement::ForWindow(1920, 1440)}) {
    SCOPED_TRACE(Describe(p));
    // One loop serves both axes: y is x % 480, so every column is visited once and every row at
    // least once.
    for (int x = 0; x < kScreenWidth; ++x) {
      int wx = 0, wy = 0;
      p.ToWindow(x, x % kScreenHeight, &wx, &wy);
      // The same dx moves right and down, walking the diagonal of the pixel's block, so each
      // column and each row of the block is tried once.
      for (int dx = 0; dx < p.scale; ++dx) {
        int back_x = -1, back_y = -1;
        p.ToScreen(p.x + x * p.scale + dx, p.y + (x % kScreenHeight) * p.scale + dx, &back_x,
                   &back_y);
        ASSERT_EQ(back_x, x);
        ASSERT_EQ(back_y, x % kScreenHeight);
      }
      // The position ToWindow gave must also lead back to the pixel it came from.
      int centre_x = -1, centre_y = -1;
      p.ToScreen(wx, wy, &centre_x, &centre_y);
      ASSERT_EQ(centre_x, x);
      ASSERT_EQ(centre_y, x % kScreenHeight);
    }
  }
}

TEST(WindowPlacementTest, CoverIsTheScaledAreaClippedToTheWindow) {
  struct Case {
    int width, height;
    backend::ScreenRect area;
    const char* cover;
  };
  // At scale 2 with offset 10,20 the area 5,7 3x2 starts at 10 + 10 = 20 and 20 + 14 = 34 and
  // doubles to 6x4. In the 600 x 400 window the area 10,30 20x20 runs from -10,-10 to 10,10, and
  // clipping leaves 10x10 at 0,0.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}, "0,0 640x480"},
      {1300, 1000, {0, 0, 640, 480}, "10,20 1280x960"},
      {1300, 1000, {5, 7, 3, 2}, "20,34 6x4"},
      {700, 521, {639, 479, 1, 1}, "669,499 1x1"},
      {1920, 1440, {1, 2, 1, 1}, "3,6 3x3"},
      {600, 400, {0, 0, 640, 480}, "0,0 600x400"},
      {600, 400, {10, 30, 20, 20}, "0,0 10x10"},
      // wholly in the part of the screen a small window cuts off
      {600, 400, {630, 0, 10, 10}, "610,0 0x0"},
      {600, 400, {0, 0, 20, 5}, "0,0 0x0"},
  };
  for (const Case& c : cases) {
    const WindowRect cover =
        WindowPlacement::ForWindow(c.width, c.height).Cover(c.area, c.width, c.height);
    // One side of zero already makes a cover empty, so the other side is not compared and both are
    // written as 0x0. The position still counts, and a negative size would be printed as it is and
    // fail.
    const std::string got = cover.w == 0 || cover.h == 0
                                ? std::to_string(cover.x) + "," + std::to_string(cover.y) + " 0x0"
                                : Describe(cover);
    EXPECT_EQ(got, c.cover) << "window " << c.width << " x " << c.height << ", area "
                            << c.area.x << "," << c.area.y << " " << c.area.w << "x" << c.area.h;
  }
}

// ------------------------------------------------------------------ drawing

constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// A screen whose neighbouring pixels all differ, so a pixel drawn one place
// off shows.
std::vector<uint8_t> PatternScreen() {
  std::vector<uint8_t> screen(kScreenWidth * kScreenHeight);
  // A step right adds 7 and a step down adds 13, modulo the prime 251, so a value comes back along
  // a row or column only after 251 pixels.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      screen[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 13) % 251);
  return screen;
}

// One window pixel of `bytes` bytes, in native byte order.
uint32_t ReadPixel(const uint8_t* at, int bytes) {
  // Copying with memcpy reads the pixel in native order without asking for an aligned address.
  switch (bytes) {
    case 4: {
      uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case 1:
      return *at;
    // Three bytes have no integer type of their own, so they are put together by hand: 01 02 03
    // reads as 0x030201 on a little-endian machine and 0x010203 on a big-endian one.
    default:
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
#else
      return uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0];
#endif
  }
}

TEST(WindowPlacementTest, DrawsExactlyTheScaledAreaAndNothingElse) {
  struct Case {
    int width, height, bytes;
    backend::ScreenRect area;
  };
  const Case cases[] = {
      {640, 480, 4, {0, 0, 640, 480}},  {640, 480, 4, {5, 7, 3, 2}},
      {700, 521, 4, {0, 0, 640, 480}},  {700, 521, 4, {639, 479, 1, 1}},
      {700, 521, 4, {297, 233, 17, 11}}, {1300, 1000, 4, {0, 0, 640, 480}},
      {1300, 1000, 4, {297, 233, 17, 11}}, {1300, 1000, 4, {0, 479, 640, 1}},
      {1920, 1440, 4, {1, 2, 5, 3}},   {600, 400, 4, {0, 0, 640, 480}},
      {600, 400, 4, {615, 435, 10, 10}}, {1300, 1000, 3, {297, 233, 17, 11}},
      {700, 521, 3, {0, 0, 640, 480}},  {1300, 1000, 2, {297, 233, 17, 11}},
      {700, 521, 1, {100, 100, 50, 50}},
  };
  const std::vector<uint8_t> screen = PatternScreen();
  uint32_t colours[256];
  // The 256 colours all differ in 32 bits; the last product passes 32 bits and wraps, which is
  // well defined for unsigned values. Cut to one byte they repeat every 64 entries.
  for (int i = 0; i < 256; ++i) colours[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                 std::to_string(c.bytes) + " bytes a pixel, area " + std::to_string(c.area.x) +
                 "," + std::to_string(c.area.y) + " " + std::to_string(c.area.w) + "x" +
                 std::to_string(c.area.h));
    // rows padded past their pixels, as a window's may be
    const int pitch = c.width * c.bytes + 12;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * c.height);
    // Every byte gets a known value before the drawing, padding included, so a stray write shows
    // up against the copy taken next.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(kUntouched >> (i % 4 * 8));
    const std::vector<uint8_t> untouched = pixels;
    const WindowPlacement p = WindowPlacement::ForWindow(c.width, c.height);
    DrawScreenArea(screen.data(), c.area, p, colours, WindowPixels{pixels.data(), pitch, c.width, c.height, c.bytes});

    // Narrower pixels keep the low bytes of a colour, 0xFFFF for two bytes. Four bytes are handled
    // apart because shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = c.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * c.bytes)) - 1;
    for (int wy = 0; wy < c.height; ++wy) {
      for (int wx = 0; wx < c.width; ++wx) {
        const size_t at = static_cast<size_t>(wy) * pitch + static_cast<size_t>(wx) * c.bytes;
        // Division rounds toward zero, so without the test a letterbox pixel just left of the
        // screen, -1 / 2 = 0, would pass for column 0. The -1 lies outside every area.
        const int sx = wx - p.x >= 0 ? (wx - p.x) / p.scale : -1;
        const int sy = wy - p.y >= 0 ? (wy - p.y) / p.scale : -1;
        const bool inside = sx >= c.area.x && sx < c.area.x + c.area.w && sy >= c.area.y &&
                            sy < c.area.y + c.area.h;
        if (inside) {
          // The screen is indexed only for pixels inside the area, and the areas of the cases all
          // lie within the screen.
          const uint32_t want = colours[screen[sy * kScreenWidth + sx]] & mask;
          ASSERT_EQ(ReadPixel(&pixels[at], c.bytes), want)
              << "window pixel " << wx << "," << wy << " (screen " << sx << "," << sy << ")";
        } else {
          ASSERT_EQ(std::memcmp(&pixels[at], &untouched[at], c.bytes), 0)
              << "window pixel " << wx << "," << wy << " outside the area was drawn";
        }
      }
      // the padding after the row's pixels
      const size_t end = static_cast<size_t>(wy) * pitch + static_cast<size_t>(c.width) * c.bytes;
      // The 12 is the padding added to the pitch above; the two must change together.
      ASSERT_EQ(std::memcmp(&pixels[end], &untouched[end], 12), 0) << "padding of row " << wy;
    }
  }
}

}  // namespace
