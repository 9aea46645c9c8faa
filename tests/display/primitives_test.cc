// The drawing primitives: the bordered rectangle and both button looks,
// pixel by pixel, and the exact calls each makes.
#include "display/primitives.h"

#include <gtest/gtest.h>

#include "display/call_log.h"
#include "display/vga.h"
#include "support/graphics_screen.h"
#include "support/region.h"

namespace {

class Primitives : public GraphicsScreenTest {
 protected:
  // The tests log into a string local to their body, so the log is detached before a later test's
  // drawing could write to it.
  void TearDown() override { SetCallLog(nullptr); }

  // The black button from (0, 1) to (79, 50).
  void DrawBlack() { DrawButton(0, 1, 79, 50, 79, 49, 20, 23, 1, "black"); }
  // Takes the same edges and label position as DrawBlack but no width and height.
  void PressBlack() { ButtonPress(0, 1, 79, 50, 20, 23, 1, "black"); }
};

TEST_F(Primitives, DrawrecBorderAndFill) {
  // Both corners belong to the rectangle: 280 to 285 is 6 pixels. The region checked starts one
  // pixel further out to show that nothing spills over.
  gl_drawrec(280, 288, 285, 293, 15, 3);
  EXPECT_REGION(screen(), 279, 287,
                {"00000000", "0FFFFFF0", "0F3333F0", "0F3333F0", "0F3333F0", "0F3333F0",
                 "0FFFFFF0", "00000000"});
}

TEST_F(Primitives, DrawrecWithBorderEqualToFillIsSolid) {
  gl_drawrec(160, 288, 165, 293, 4, 4);
  EXPECT_EQ(CountColour(screen(), 160, 288, 165, 293, 4), 36);
  // One pixel more on each side still finds 6 * 6 = 36, so the colour stays within the rectangle.
  EXPECT_EQ(CountColour(screen(), 159, 287, 166, 294, 4), 36);
}

TEST_F(Primitives, DrawrecMakesItsFiveCallsInOrder) {
  std::string calls;
  SetCallLog(&calls);
  gl_drawrec(280, 288, 360, 348, 15, 0);
  // The fill starts one pixel inside the border and is 360 - 280 - 1 = 79 by 348 - 288 - 1 = 59,
  // so although it comes last it leaves the border alone.
  EXPECT_EQ(calls,
            "gl_line 280 288 280 348 15\n"
            "gl_line 280 288 360 288 15\n"
            "gl_line 360 348 280 348 15\n"
            "gl_line 360 348 360 288 15\n"
            "gl_fillbox 281 289 79 59 0\n");
}

// The edges of the black button, as the table of looks gives them.
void ExpectEdges(const uint8_t* s, int left, int top, int right, int bottom, int top_left,
                 int top_right, int bottom_left, int bottom_right) {
  // The loops leave out the corners, where two edges meet and the line drawn later decides the
  // colour. An ASSERT here ends only this helper, after the first wrong pixel; the calling test
  // goes on.
  for (int y = 2; y <= 49; ++y) {
    ASSERT_EQ(PixelAt(s, 0, y), left) << "left edge at y " << y;
    ASSERT_EQ(PixelAt(s, 79, y), right) << "right edge at y " << y;
  }
  for (int x = 1; x <= 78; ++x) {
    ASSERT_EQ(PixelAt(s, x, 1), top) << "top edge at x " << x;
    ASSERT_EQ(PixelAt(s, x, 50), bottom) << "bottom edge at x " << x;
  }
  EXPECT_EQ(PixelAt(s, 0, 1), top_left);
  EXPECT_EQ(PixelAt(s, 79, 1), top_right);
  EXPECT_EQ(PixelAt(s, 0, 50), bottom_left);
  EXPECT_EQ(PixelAt(s, 79, 50), bottom_right);
}

TEST_F(Primitives, RaisedLook) {
  // Colour 6 appears in no part of the button, so any of it left inside means an uncovered pixel.
  gl_fillbox(0, 0, 100, 60, 6);  // whatever lay there before is covered
  DrawBlack();
  // The right and bottom lines are drawn after the top and left ones, so three of the corners are
  // 1 and only the top left is 9.
  ExpectEdges(screen(), 9, 9, 1, 1, 9, 1, 1, 1);
  // inside: the face under the label, the label white in columns 20..59, rows 23..30
  EXPECT_EQ(CountColour(screen(), 1, 2, 78, 49, 6), 0);
  const int white = CountColour(screen(), 1, 2, 78, 49, 15);
  EXPECT_GT(white, 0);
  // Equal counts mean that no white lies outside the label's five 8 x 8 cells.
  EXPECT_EQ(white, CountColour(screen(), 20, 23, 59, 30, 15));
  // White and face colour together fill columns 1 to 78 and rows 2 to 49, so no third colour is
  // inside.
  EXPECT_EQ(white + CountColour(screen(), 1, 2, 78, 49, 1), 78 * 48);
  EXPECT_EQ(PixelAt(screen(), 0, 0), 6) << "nothing outside the rectangle";
  EXPECT_EQ(PixelAt(screen(), 80, 1), 6);
  EXPECT_EQ(PixelAt(screen(), 0, 51), 6);
}

TEST_F(Primitives, PressedLookOverRaised) {
  DrawBlack();
  // Copied because screen() shows the live pixels, which the press changes.
  std::vector<uint8_t> raised(screen(), screen() + kScreenWidth * kScreenHeight);
  PressBlack();
  // Here the left line is drawn after the top one, so the top left corner is 0, not 1.
  ExpectEdges(screen(), 0, 1, 9, 9, 0, 9, 9, 9);
  EXPECT_EQ(RegionRows(screen(), 1, 2, 78, 48), RegionRows(raised.data(), 1, 2, 78, 48))
      << "the inside stays as it was";
}

TEST_F(Primitives, PressingTwiceEqualsOnceAndRaisingRestores) {
  DrawBlack();
  std::vector<uint8_t> raised(screen(), screen() + kScreenWidth * kScreenHeight);
  PressBlack();
  std::vector<uint8_t> pressed(screen(), screen() + kScreenWidth * kScreenHeight);
  PressBlack();
  // Compares the whole screen, so a change outside the button would fail too.
  EXPECT_TRUE(std::equal(pressed.begin(), pressed.end(), screen()));
  DrawBlack();
  EXPECT_TRUE(std::equal(raised.begin(), raised.end(), screen()));
}

TEST_F(Primitives, PressFillsNothing) {
  gl_fillbox(0, 0, 100, 60, 6);
  PressBlack();
  // 40, 40 lies inside the button but below the label's rows 23 to 30, so only a fill could change
  // it.
  EXPECT_EQ(PixelAt(screen(), 40, 40), 6);
}

TEST_F(Primitives, ButtonCallOrder) {
  std::string calls;
  SetCallLog(&calls);
  DrawBlack();
  PressBlack();
  // The box of 79 by 49 reaches column 78 and row 49; the lines at 79 and 50 complete the button.
  // They come after the fill, which would otherwise cover the top and left edges, and the label
  // comes last so that it lies over everything.
  EXPECT_EQ(calls,
            "gl_fillbox 0 1 79 49 1\n"
            "gl_line 0 1 79 1 9\n"
            "gl_line 0 1 0 50 9\n"
            "gl_line 79 50 79 1 1\n"
            "gl_line 79 50 0 50 1\n"
            "gl_write 20 23 black\n"
            "gl_line 0 1 79 1 1\n"
            "gl_line 0 1 0 50 0\n"
            "gl_line 79 50 79 1 9\n"
            "gl_line 79 50 0 50 9\n"
            "gl_write 20 23 black\n");
}

TEST_F(Primitives, LabelWiderThanButtonIsNotClipped) {
  DrawButton(400, 52, 479, 102, 79, 50, 393, 75, 1, "lightmagenta");
  // Twelve letters take 96 pixels, columns 393 to 488, while the button ends at 400 and 479: up to
  // 7 columns hang out on the left and 9 on the right.
  EXPECT_GT(CountColour(screen(), 393, 75, 399, 82, 15), 0) << "left overhang";
  EXPECT_GT(CountColour(screen(), 480, 75, 488, 82, 15), 0) << "right overhang";
}

}  // namespace
