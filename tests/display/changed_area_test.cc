// The rectangle the core hands the backend with each present: it must bound
// every pixel changed since the last present (a window that shows only that
// part again would show stale pixels otherwise) and no more than the pass
// changed (else presenting costs more than it should).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "display/pointer.h"
#include "display/vga.h"
#include "support/graphics_screen.h"
#include "support/region.h"

namespace {

// Turns a rectangle into text such as "5,7 1x1", so that one comparison covers all four numbers
// and a failure prints them readably.
std::string Describe(const backend::ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

// The bounds of the pixels that differ between two screens; w 0 when none.
backend::ScreenRect Differences(const std::vector<uint8_t>& before, const uint8_t* after) {
  // The bounds start inside out, so the first differing pixel sets all four; right is still -1
  // afterwards only when no pixel differs.
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (before[y * kScreenWidth + x] != after[y * kScreenWidth + x]) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return backend::ScreenRect{0, 0, 0, 0};
  // Both edges are pixels that changed, hence the + 1: columns 20 to 30 are 11 wide.
  return backend::ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

class ChangedArea : public GraphicsScreenTest {
 protected:
  void SetUp() override {
    // With nothing but idle steps no input waits, so a change is presented by the very next poll.
    // The longest test here polls about 300 times, well within the 1000 steps.
    headless::SetScript(std::vector<headless::Step>(1000, headless::Idle()));
    GraphicsScreenTest::SetUp();
    mouse_update();  // the mode set's present
  }

  // One pass: true when it presented.
  bool Pass() {
    // The poll's own result only tells of mouse events, so a present is recognised by the
    // backend's count going up across the poll.
    const int before = headless::PresentCount();
    mouse_update();
    return headless::PresentCount() != before;
  }
};

TEST_F(ChangedArea, ModeSetPresentsTheWholeScreen) {
  // a window opened afresh shows nothing yet, though the screen is all 0
  vga_setmode(kGraphicsMode);
  // SetUp's poll has already used up the first mode set's present, so this one can only come from
  // the second mode set.
  ASSERT_TRUE(Pass());
  EXPECT_EQ(Describe(headless::LastPresentedRect()), "0,0 640x480");
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(ChangedArea, EachWriterPresentsTheBoundsOfWhatItChanged) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    const char* rect;
  };
  // The rectangles follow from the arguments after clipping. The circle of radius 3 around 103,
  // 104 spans columns 100 to 106 and rows 101 to 107, so 7x7; the one at the last corner keeps 636
  // to 639 and 476 to 479, so 4x4. The two far pixels give 600 - 10 + 1 = 591 by 400 - 12 + 1 =
  // 389.
  const Case cases[] = {
      {"one pixel", [] { gl_setpixel(5, 7, 3); }, "5,7 1x1"},
      {"pixel in the last corner", [] { gl_setpixel(639, 479, 3); }, "639,479 1x1"},
      {"line drawn right to left, upwards", [] { gl_line(30, 45, 20, 40, 2); }, "20,40 11x6"},
      {"box", [] { gl_fillbox(100, 50, 3, 2, 12); }, "100,50 3x2"},
      {"box over the top left corner", [] { gl_fillbox(-5, -5, 10, 10, 4); }, "0,0 5x5"},
      {"circle", [] { gl_circle(103, 104, 3, 1); }, "100,101 7x7"},
      {"circle over the bottom right corner", [] { gl_circle(639, 479, 3, 15); },
       "636,476 4x4"},
      {"unmasked text: whole cells",
       [] {
         // Without the mask the background is written too. Its colour 1 differs from the black
         // screen, so both 8 x 8 cells change in full, also where a glyph has no pixels.
         gl_setwritemode(kFontOneBitPerPixel);
         gl_setfontcolors(1, 15);
         gl_write(16, 24, "AB");
       },
       "16,24 16x8"},
      {"pointer", [] { DrawPointer(300, 240, kPointerColour); }, "297,237 7x7"},
      {"two changes far apart: one rectangle around both",
       [] {
         gl_setpixel(600, 400, 2);
         gl_setpixel(10, 12, 1);
       },
       "10,12 591x389"},
      {"whole screen cleared", [] { gl_clearscreen(5); }, "0,0 640x480"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs again for each case, so that what the case before drew and its present are out of the
    // way.
    SetUp();
    // A copy is needed, as ScreenPixels() points at the live screen that the drawing is about to
    // change.
    const std::vector<uint8_t> before(ScreenPixels(), ScreenPixels() + kScreenWidth * kScreenHeight);
    c.draw();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Describe(headless::LastPresentedRect()), c.rect);
    // Measures the expected rectangle against the pixels themselves, which tells a mistake in the
    // table from a wrong rectangle handed to the backend.
    EXPECT_EQ(Describe(Differences(before, ScreenPixels())), c.rect) << "the case is wrong";
    EXPECT_TRUE(WindowShowsTheScreen());
  }
}

TEST_F(ChangedArea, MaskedTextPresentsItsGlyphPixelsOnly) {
  const std::vector<uint8_t> before(ScreenPixels(), ScreenPixels() + kScreenWidth * kScreenHeight);
  gl_write(200, 100, "i");  // narrower than its cell
  ASSERT_TRUE(Pass());
  const backend::ScreenRect shown = headless::LastPresentedRect();
  // The expected bounds are measured, not written down, since they depend on the glyph's shape in
  // the font.
  EXPECT_EQ(Describe(shown), Describe(Differences(before, ScreenPixels())));
  EXPECT_LT(shown.w, 8);
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(ChangedArea, WritesThatChangeNothingPresentNothing) {
  // The screen is all 0 here, so these writes in colour 0 find every pixel with its colour
  // already.
  gl_setpixel(5, 5, 0);
  gl_fillbox(10, 10, 20, 20, 0);
  gl_line(0, 0, 639, 479, 0);
  gl_clearscreen(0);
  // Taken as a bare offset, 3 * 640 - 1 would be the last pixel of row 2; the write has to be
  // dropped, not wrapped.
  gl_setpixel(-1, 3, 9);  // off the screen
  EXPECT_FALSE(Pass());
}

TEST_F(ChangedArea, EachPresentStartsANewRectangle) {
  gl_setpixel(600, 400, 2);
  ASSERT_TRUE(Pass());
  gl_setpixel(10, 12, 1);
  ASSERT_TRUE(Pass());
  // Had the first pixel's bounds been kept, this would be 591x389 instead.
  EXPECT_EQ(Describe(headless::LastPresentedRect()), "10,12 1x1");
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(ChangedArea, PointerMovedInOnePassPresentsBothPlaces) {
  DrawPointer(300, 240, kPointerColour);
  ASSERT_TRUE(Pass());
  DrawPointer(300, 240, kEraseColour);
  DrawPointer(310, 236, kPointerColour);
  ASSERT_TRUE(Pass());
  // The old place covers columns 297 to 303 and rows 237 to 243, the new one 307 to 313 and 233 to
  // 239. Together that is 297 to 313 by 233 to 243, so 17x11; without the erased place a window
  // would keep showing the old pointer.
  EXPECT_EQ(Describe(headless::LastPresentedRect()), "297,233 17x11");
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(ChangedArea, WindowKeepsUpOverManyMixedPasses) {
  // every writer, at places and in colours from a fixed pseudo-random
  // sequence, several per pass, some passes changing nothing
  uint32_t seed = 12345;
  auto next = [&seed](int below) {
    // Unsigned arithmetic wraps at 32 bits by definition. The low eight bits are dropped below
    // because in a generator of this kind they repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(below));
  };
  int presents = 0;
  for (int pass = 0; pass < 300; ++pass) {
    // Zero to three writes; a pass that draws zero must leave the window right as well.
    for (int n = next(4); n > 0; --n) {
      // x runs from -30 to 669 and y from -30 to 509, so drawings cross every edge or miss the
      // screen. With only four colours, writes often meet pixels that already have theirs.
      const int x = next(700) - 30, y = next(540) - 30, colour = next(4);
      switch (next(7)) {
        case 0: gl_setpixel(x, y, colour); break;
        case 1: gl_line(x, y, next(700) - 30, next(540) - 30, colour); break;
        case 2: gl_fillbox(x, y, next(40), next(40), colour); break;
        case 3: gl_circle(x, y, next(20), colour); break;
        case 4:
          gl_setwritemode(next(2) ? kWriteMasked | kFontOneBitPerPixel : kFontOneBitPerPixel);
          gl_setfontcolors(colour, 15);
          gl_write(x, y, "Ab:");
          break;
        case 5: DrawPointer(x, y, next(2) ? kPointerColour : kEraseColour); break;
        case 6:
          // Clears rarely, so that drawings from many passes pile up in between.
          if (next(20) == 0) gl_clearscreen(colour);
          break;
      }
    }
    if (Pass()) ++presents;
    // Checked after every pass, presented or not, so a failure names the first pass that left a
    // stale pixel.
    ASSERT_TRUE(WindowShowsTheScreen()) << "after pass " << pass;
  }
  // Guards against a sequence that draws next to nothing, with which the checks above would pass
  // without testing much.
  EXPECT_GT(presents, 100) << "the sequence hardly drew anything";
}

}  // namespace
