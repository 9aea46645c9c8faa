/*
 * Pins PaletteArgb to opaque 0xAARRGGBB literals, first for the 16 base colours, then for samples
 * up to index 255, and last checks that indices outside 0 to 255 wrap onto those.
 */
#include "image/palette.h"

#include <gtest/gtest.h>

namespace {

TEST(Palette, SixteenColoursWidenSixBitsRounded) {
  const uint32_t expected[16] = {
      0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
      0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteArgb(i), expected[i]) << "colour " << i;
}

// Widening is value * 255 / 63 to the nearest: 16 gives 64.76, so 0x41 where truncation would give
// 0x40, and 31 gives 125.48, so 0x7D.
TEST(Palette, GreysRingsAndBlackTail) {
  struct Case {
    int index;
    uint32_t argb;
  } cases[] = {
      {16, 0xFF000000}, {17, 0xFF141414}, {31, 0xFFFFFFFF},  // greys: 0, 5, 63
      {32, 0xFF0000FF}, {36, 0xFFFF00FF}, {40, 0xFFFF0000},  // blue, magenta, red
      {44, 0xFFFFFF00}, {48, 0xFF00FF00}, {52, 0xFF00FFFF},  // yellow, green, cyan
      {55, 0xFF0041FF},                                      // the ring's last hue: 16/63
      {56, 0xFF7D7DFF},                                      // second ring starts at 31/31/63
      {104, 0xFF000071}, {176, 0xFF000041}, {247, 0xFF2D3141},
      {248, 0xFF000000}, {255, 0xFF000000}};
  for (const Case& c : cases) EXPECT_EQ(PaletteArgb(c.index), c.argb) << "colour " << c.index;
}

// Out-of-range indices wrap rather than clamp: 260 is 0x104 and keeps 4, while -256 has a zero low
// byte.
TEST(Palette, ColourArgumentUsesLowEightBits) {
  EXPECT_EQ(PaletteArgb(-1), PaletteArgb(255));
  EXPECT_EQ(PaletteArgb(256 + 4), PaletteArgb(4));
  EXPECT_EQ(PaletteArgb(-256), PaletteArgb(0));
}

}  // namespace
