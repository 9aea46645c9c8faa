/*
 * Checks how a button derives its size and label position from the corners and text it is given,
 * and what pressing it writes. The cases set values and read them back through the getters; the
 * press case also sets the graphics mode and records the drawing calls as text.
 */
#include "display/button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/call_log.h"
#include "display/vga.h"

namespace {

struct LabelCase {
  const char* label;
  int x, y, x2, y2;
  int text_x, text_y;
};

TEST(Button, SetValuesCentresTheLabelTruncatingTowardZero) {
  // A letter is 8 pixels wide and text_x is x + 1 + (w - 8 * length) / 2. For black, w is 79 and
  // the label 40, so 0 + 1 + 19 gives 20; for lightmagenta, 400 + 1 - 8 gives 393, left of the
  // button.
  const LabelCase cases[] = {
      {"black", 0, 1, 79, 50, 20, 23},
      {"lightmagenta", 400, 52, 479, 102, 393, 75},  // -17 / 2 is -8, not -9
      {"lightgreen", 160, 52, 239, 102, 161, 75},    // -1 / 2 is 0
      {"player", 400, 220, 480, 270, 417, 243},
      {"", 0, 1, 79, 50, 0 + 1 + 79 / 2, 23},        // empty label
      {"abcdefghij", 0, 0, 80, 49, 1, 22},           // exactly as wide as w
      {"abcdefghij", 10, 0, 89, 50, 11, 23},         // one pixel wider than w
  };
  for (const LabelCase& c : cases) {
    Button b;
    b.SetValues(c.x, c.y, c.x2, c.y2, 1, c.label);
    EXPECT_EQ(b.getTextX(), c.text_x) << c.label;
    EXPECT_EQ(b.getTextY(), c.text_y) << c.label;
    EXPECT_EQ(b.getX(), c.x);
    EXPECT_EQ(b.getY(), c.y);
    EXPECT_EQ(b.getX2(), c.x2);
    EXPECT_EQ(b.getY2(), c.y2);
    EXPECT_EQ(b.getColor(), 1);
    EXPECT_EQ(b.getW(), c.x2 - c.x);
    EXPECT_EQ(b.getH(), c.y2 - c.y);
    EXPECT_STREQ(b.getText(), c.label);
  }
}

TEST(Button, HeightsFortyNineAndFiftyPlaceTheLabel) {
  Button short_one, tall_one;
  short_one.SetValues(0, 1, 79, 50, 1, "x");
  tall_one.SetValues(0, 52, 79, 102, 1, "x");
  // One more row of height, 50 instead of 49, puts the label one row further below the top edge.
  EXPECT_EQ(short_one.getTextY(), 1 + 22);
  EXPECT_EQ(tall_one.getTextY(), 52 + 23);
  EXPECT_EQ(short_one.getW(), 79) << "both edges belong to the button";
}

TEST(Button, SetValuesAgainReplacesEverything) {
  Button b;
  b.SetValues(0, 1, 79, 50, 1, "black");
  b.SetValues(160, 220, 240, 270, 3, "wall");
  EXPECT_EQ(b.getTextX(), 185);
  EXPECT_EQ(b.getTextY(), 243);
  EXPECT_EQ(b.getColor(), 3);
  EXPECT_STREQ(b.getText(), "wall");
}

TEST(Button, GetTextSharesOneBufferThatGrows) {
  Button shorter, longer;
  shorter.SetValues(0, 0, 79, 50, 1, "grey");
  longer.SetValues(0, 0, 79, 50, 1, "lightmagenta");
  const char* first = shorter.getText();
  EXPECT_STREQ(first, "grey");
  // This call may move the shared buffer to make room, so the first pointer is not read after it.
  const char* second = longer.getText();
  EXPECT_STREQ(second, "lightmagenta");
  EXPECT_EQ(std::strlen(second), 12u);
  EXPECT_STREQ(shorter.getText(), "grey") << "a shorter label after a longer one ends at its NUL";
}

TEST(Button, PressWritesTheLabelAtTheTopLeft) {
  vga_setmode(kGraphicsMode);
  std::string calls;
  SetCallLog(&calls);
  Button b;
  // The corner 80, 1 plays no part in the press: both calls below write at 0 0.
  b.SetValues(80, 1, 159, 50, 1, "blue");
  b.press();
  Object& as_object = b;
  as_object.press();
  SetCallLog(nullptr);
  EXPECT_EQ(calls, "gl_write 0 0 blue\ngl_write 0 0 blue\n");
}

}  // namespace
