/*
 * Checks the pointer's shape and its clipping on the screen's pixels, then the three kinds of hit
 * test at the coordinates on either side of each border. The pointer cases set the graphics mode
 * first; the hit tests work on numbers alone and need no screen.
 */
#include "display/pointer.h"

#include <gtest/gtest.h>

#include "display/button.h"
#include "display/vga.h"
#include "support/region.h"

namespace {

TEST(Pointer, CircleAndCentreInWhiteErasedInBlack) {
  vga_setmode(kGraphicsMode);
  gl_fillbox(290, 230, 20, 20, 1);
  DrawPointer(300, 240, kPointerColour);
  // The region is one pixel larger than the 7 x 7 shape on each side, so a stray pixel next to it
  // would show.
  EXPECT_REGION(ScreenPixels(), 296, 236,
                {"111111111", "111FFF111", "11F111F11", "1F11111F1", "1F11F11F1", "1F11111F1",
                 "11F111F11", "111FFF111", "111111111"});
  // Erasing draws the same shape in black and does not bring back the box's colour 1, so the
  // outline stays visible as 0.
  DrawPointer(300, 240, kEraseColour);
  EXPECT_REGION(ScreenPixels(), 296, 236,
                {"111111111", "111000111", "110111011", "101111101", "101101101", "101111101",
                 "110111011", "111000111", "111111111"});
}

TEST(Pointer, ClippedAtEveryCornerAndEdge) {
  vga_setmode(kGraphicsMode);
  const int places[][2] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {1, 240}, {638, 240}};
  // pixels of the 7 x 7 shape that stay on the screen at each place
  const int on_screen[] = {6, 6, 6, 6, 12, 12};
  for (size_t i = 0; i < std::size(places); ++i) {
    gl_clearscreen(0);
    DrawPointer(places[i][0], places[i][1], kPointerColour);
    // Counts over the whole screen, so a pixel wrapped to the opposite edge would raise the
    // number. The full shape has 17 pixels; at x = 1 the two columns at -2 and -1 are cut, with 3
    // and 2 pixels, which leaves 12.
    EXPECT_EQ(CountColour(ScreenPixels(), 0, 0, 639, 479, 15), on_screen[i])
        << "at (" << places[i][0] << ", " << places[i][1] << ")";
  }
}

TEST(HitTests, StrictInteriorExcludesTheBorder) {
  Button b;
  b.SetValues(160, 220, 240, 270, 1, "wall");
  struct Case {
    int X, Y;
    bool inside;
  } cases[] = {{161, 221, true}, {239, 269, true}, {200, 245, true}, {160, 245, false},
               {240, 245, false}, {200, 220, false}, {200, 270, false}, {159, 245, false}};
  for (const Case& c : cases) {
    // The button and the bare corners must give the same answer for each point.
    EXPECT_EQ(InsideStrictly(c.X, c.Y, b), c.inside) << c.X << ", " << c.Y;
    EXPECT_EQ(InsideStrictly(c.X, c.Y, 160, 220, 240, 270), c.inside);
  }
}

TEST(HitTests, MarginGrowsNinePixelsEachSide) {
  Button b;
  b.SetValues(160, 220, 240, 270, 1, "wall");
  struct Case {
    int X, Y;
    bool inside;
  } cases[] = {{150, 245, false}, {151, 245, true}, {249, 245, true}, {250, 245, false},
               {200, 210, false}, {200, 211, true}, {200, 279, true}, {200, 280, false}};
  // Nine pixels out still counts and ten does not: 160 - 9 = 151 is inside, 150 is outside.
  for (const Case& c : cases) EXPECT_EQ(InsideMargin(c.X, c.Y, b), c.inside) << c.X << ", " << c.Y;
}

TEST(HitTests, HalfOpenBoxOpenLeftAndTopClosedRightAndBottom) {
  struct Case {
    int X, Y;
    bool inside;
  } cases[] = {{272, 300, false}, {273, 300, true}, {367, 300, true}, {368, 300, false},
               {300, 280, false}, {300, 281, true}, {300, 355, true}, {300, 356, false}};
  // The bounds go in as left, right, top, bottom, unlike the corner order of InsideStrictly above.
  // 272 itself is outside while 367 is inside.
  for (const Case& c : cases)
    EXPECT_EQ(InsideHalfOpenBox(c.X, c.Y, 272, 367, 280, 355), c.inside) << c.X << ", " << c.Y;
}

}  // namespace
