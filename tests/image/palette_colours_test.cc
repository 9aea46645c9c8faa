#include "image/palette_colours.h"

#include <gtest/gtest.h>

#include "image/palette.h"

namespace {

uint16_t Wide(uint32_t eight_bit) { return static_cast<uint16_t>(eight_bit * 257); }

TEST(NearestPaletteColour, EachColourIsItsOwnNearest) {
  for (int index = 0; index < kPaletteColourCount; ++index) {
    const uint32_t argb = PaletteArgb(index);
    EXPECT_EQ(NearestPaletteColour(Wide(argb >> 16 & 0xFF), Wide(argb >> 8 & 0xFF),
                                   Wide(argb & 0xFF)),
              index)
        << kPaletteLabels[index];
  }
}

TEST(NearestPaletteColour, SmallestRgbDistanceTiesToTheLowerIndex) {
  struct Case {
    uint32_t rgb;
    int nearest;
  } cases[] = {
      {0xFF0000, 4},   // pure red: 85 from red in one channel, from light red in two
      {0xB00000, 4},   // a dark red
      {0x808080, 7},   // 42 from grey, 43 from dark grey
      {0x7F7F7F, 8},   // 43 from grey, 42 from dark grey
      {0x000055, 0},   // halfway between black and blue: black
      {0xAA0055, 4},   // halfway between red and magenta: red
      {0xAA8000, 6},   // 43 from brown
      {0xFFFF00, 14},  // pure yellow
      {0xFEFEFE, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPaletteColour(Wide(c.rgb >> 16), Wide(c.rgb >> 8 & 0xFF), Wide(c.rgb & 0xFF)),
              c.nearest)
        << std::hex << c.rgb;
  }
  // 16-bit samples one step from halfway between grey and dark grey
  EXPECT_EQ(NearestPaletteColour(0x8000, 0x8000, 0x8000), 7);
  EXPECT_EQ(NearestPaletteColour(0x7FFF, 0x7FFF, 0x7FFF), 8);
}

TEST(PaletteLabels, TheEditorsButtonLabels) {
  EXPECT_STREQ(kPaletteLabels[0], "black");
  EXPECT_STREQ(kPaletteLabels[6], "brown");
  EXPECT_STREQ(kPaletteLabels[8], "darkgrey");
  EXPECT_STREQ(kPaletteLabels[13], "lightmagenta");
  EXPECT_STREQ(kPaletteLabels[15], "white");
}

}  // namespace
