// The core writes boxes, rows, columns and glyph rows a run of pixels at a
// time. Each case draws over a striped screen both through the screen core and
// through the slow reference, then checks every pixel and the rectangle the
// next present shows: clipping at every edge, text over the edges and over
// a box, masked and unmasked text, the pointer at the screen's corners.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "display/pointer.h"
#include "display/vga.h"
#include "headless/headless.h"
#include "support/reference_screen.h"

namespace {

// Colour 0 to 3 in runs of 3 to 5 pixels, so that a write finds some of its
// pixels with its colour already, at either end of a run.
int Stripe(int x, int y) { return (x / 3 + y / 2 + (x * y) % 5 / 4) % 4; }

// The same drawing made through the screen core and through the reference.
struct Drawing {
  const char* name;
  std::function<void()> core;
  std::function<void(ReferenceScreen&)> reference;
};

class FastPrimitives : public ::testing::Test {
 protected:
  // A striped screen, already presented, with the start-up's text settings.
  void Prepare(bool striped) {
    headless::SetScript(std::vector<headless::Step>(10, headless::Idle()));
    vga_setmode(kGraphicsMode);
    gl_setfont(8, 8, gl_font8x8);
    gl_setwritemode(kWriteMasked | kFontOneBitPerPixel);
    gl_setfontcolors(0, vga_white());
    if (striped)
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) gl_setpixel(x, y, Stripe(x, y));
    mouse_update();  // presents all, so the drawing starts a new changed area
  }

  // The next poll presents exactly the bounds of what the reference
  // changed, or nothing when it changed nothing.
  static void ExpectPresentOfChanges(const ReferenceScreen& reference) {
    const int presents = headless::PresentCount();
    mouse_update();
    const backend::ScreenRect want = reference.ChangedBounds();
    if (want.w == 0) {
      EXPECT_EQ(headless::PresentCount(), presents) << "a present though nothing changed";
    } else {
      ASSERT_EQ(headless::PresentCount(), presents + 1) << "no present of " << DescribeRect(want);
      EXPECT_EQ(DescribeRect(headless::LastPresentedRect()), DescribeRect(want));
    }
  }

  // Draws `d` both ways over the striped screen and over a black one, and
  // compares the pixels and the present that follows.
  void Check(const Drawing& d) {
    for (const bool striped : {true, false}) {
      SCOPED_TRACE(std::string(d.name) + (striped ? ", over stripes" : ", over black"));
      Prepare(striped);
      ReferenceScreen reference(ScreenPixels());
      d.core();
      d.reference(reference);
      ASSERT_EQ(FirstDifference(ScreenPixels(), reference.pixels()), "");
      ExpectPresentOfChanges(reference);
    }
  }
};

// ---------------------------------------------------------------- boxes

TEST_F(FastPrimitives, BoxesClippedAtEveryEdge) {
  struct Box {
    const char* name;
    int x, y, w, h, colour;
  };
  const Box boxes[] = {
      {"inside", 100, 50, 37, 9, 2},
      {"one pixel", 5, 7, 1, 1, 3},
      {"one row", 3, 10, 600, 1, 1},
      {"one column", 10, 3, 1, 400, 0},
      {"narrower than a word", 200, 200, 5, 4, 2},
      {"over the left edge", -5, 10, 20, 5, 3},
      {"over the right edge", 630, 10, 20, 5, 1},
      {"over the top edge", 10, -3, 21, 10, 2},
      {"over the bottom edge", 10, 475, 17, 10, 0},
      {"over the top left corner", -4, -4, 9, 9, 3},
      {"over the top right corner", 635, -2, 9, 9, 3},
      {"over the bottom left corner", -1, 477, 9, 9, 2},
      {"over the bottom right corner", 633, 473, 9, 9, 1},
      {"ends at the last column and row", 600, 440, 40, 40, 2},
      {"wider and taller than the screen", -10, -10, 700, 500, 1},
      {"whole screen", 0, 0, 640, 480, 3},
      {"left of the screen", -30, 10, 30, 5, 2},
      {"right of the screen", 640, 10, 30, 5, 2},
      {"above the screen", 10, -20, 5, 20, 2},
      {"below the screen", 10, 480, 5, 20, 2},
      {"no width", 50, 50, 0, 10, 2},
      {"no height", 50, 50, 10, 0, 2},
      {"negative width", 50, 50, -10, 10, 2},
      {"negative height", 50, 50, 10, -10, 2},
      {"far away, huge", INT_MAX - 100, INT_MAX - 100, 1000, 1000, 2},
      {"colour by its low eight bits", 20, 20, 30, 3, 0x1F3},
      {"colour above 15", 20, 20, 30, 3, 200},
  };
  for (const Box& b : boxes) {
    Check({b.name, [&] { gl_fillbox(b.x, b.y, b.w, b.h, b.colour); },
           [&](ReferenceScreen& r) { r.FillBox(b.x, b.y, b.w, b.h, b.colour); }});
  }
}

// A box over a black screen with a few spots in colour 3 repaints only the
// spots it covers: the words before, between and after them are left as
// they are, and the next present shows the spots' bounds alone.
TEST_F(FastPrimitives, BoxesThatChangeOnlySomeOfTheirWords) {
  struct Spot {
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<Spot> spots;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"wide, one spot in a middle word", {{141, 104}}, 100, 100, 80, 10},
      {"wide, spots in different words and rows",
       {{150, 105}, {103, 101}, {170, 108}},
       100, 100, 80, 10},
      {"wide, a spot in its short last word", {{175, 109}, {177, 109}}, 100, 100, 77, 10},
      {"wide, spots just outside on every side",
       {{99, 105}, {180, 105}, {140, 99}, {140, 110}},
       100, 100, 80, 10},
      {"narrow, spots in two rows and columns", {{201, 202}, {204, 205}}, 200, 200, 5, 6},
      {"narrow, a spot in its last row only", {{200, 205}}, 200, 200, 5, 6},
      {"narrow, a spot just past its right end", {{205, 203}}, 200, 200, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(false);
    for (const Spot& s : c.spots) gl_setpixel(s.x, s.y, 3);
    mouse_update();  // presents the spots
    ReferenceScreen reference(ScreenPixels());
    gl_fillbox(c.x, c.y, c.w, c.h, 0);
    reference.FillBox(c.x, c.y, c.w, c.h, 0);
    ASSERT_EQ(FirstDifference(ScreenPixels(), reference.pixels()), "");
    ExpectPresentOfChanges(reference);
  }
}

// ---------------------------------------------------------------- lines

TEST_F(FastPrimitives, RowsAndColumnsClippedAtEveryEdge) {
  struct Line {
    const char* name;
    int x1, y1, x2, y2, colour;
  };
  const Line lines[] = {
      {"row left to right", 10, 20, 90, 20, 2},
      {"row right to left", 90, 21, 10, 21, 1},
      {"column downwards", 30, 5, 30, 70, 3},
      {"column upwards", 31, 70, 31, 5, 0},
      {"one point", 44, 44, 44, 44, 2},
      {"row over the left edge", -7, 100, 12, 100, 3},
      {"row over the right edge", 630, 100, 700, 100, 3},
      {"row across the whole screen and more", 1000, 479, -1000, 479, 1},
      {"row on the top edge", 0, 0, 639, 0, 2},
      {"row above the screen", 0, -1, 639, -1, 2},
      {"row below the screen", 0, 480, 639, 480, 2},
      {"row right of the screen", 640, 5, 700, 5, 2},
      {"column over the top edge", 50, -9, 50, 9, 3},
      {"column over the bottom edge", 51, 470, 51, 490, 1},
      {"column on the last column", 639, 479, 639, 0, 2},
      {"column with only its last pixel on the screen", 60, -10, 60, 0, 3},
      {"column with only its first pixel on the screen", 61, 479, 61, 500, 3},
      {"row with only its last pixel on the screen", -10, 9, 0, 9, 3},
      {"column left of the screen", -1, 0, -1, 479, 2},
      {"column right of the screen", 640, 0, 640, 479, 2},
      {"diagonal over the corner", -5, -3, 20, 12, 1},
      {"steep, upwards", 600, 470, 610, 400, 3},
      {"colour by its low eight bits", 5, 300, 300, 300, 0x102},
  };
  for (const Line& l : lines) {
    Check({l.name, [&] { gl_line(l.x1, l.y1, l.x2, l.y2, l.colour); },
           [&](ReferenceScreen& r) { r.Line(l.x1, l.y1, l.x2, l.y2, l.colour); }});
  }
}

// ---------------------------------------------------------------- text

TEST_F(FastPrimitives, TextMaskedAndUnmaskedAtEveryEdge) {
  struct Text {
    const char* name;
    int x, y;
    const char* text;
  };
  const Text texts[] = {
      {"inside", 100, 100, "New Object"},
      {"every printable character", 8, 300,
       " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
      {"codes above 127", 0, 320, "\x80\x9f\xa0\xc8\xff"},
      {"not on a multiple of eight", 13, 27, "Veskv1.02"},
      {"over the left edge", -3, 40, "black"},
      {"starting a glyph left of the screen", -12, 50, "white"},
      {"over the right edge", 620, 40, "lightmagenta"},
      {"last glyph ends at the right edge", 632, 60, "W"},
      {"over the top edge", 200, -4, "Exit"},
      {"over the bottom edge", 200, 476, "Exit"},
      {"over the top left corner", -5, -5, "WW"},
      {"over the top right corner", 635, -3, "WW"},
      {"over the bottom left corner", -2, 475, "WW"},
      {"over the bottom right corner", 636, 477, "WW"},
      {"wholly above the screen", 10, -8, "above"},
      {"wholly below the screen", 10, 480, "below"},
      {"wholly left of the screen", -48, 10, "left"},
      {"wholly right of the screen", 640, 10, "right"},
      {"empty", 10, 10, ""},
  };
  struct Mode {
    const char* name;
    int mode, background, foreground;
  };
  const Mode modes[] = {
      {"masked", kWriteMasked | kFontOneBitPerPixel, 0, 15},
      {"unmasked", kFontOneBitPerPixel, 1, 15},
      {"masked, colours by their low eight bits", kWriteMasked | kFontOneBitPerPixel, 0x102, 0x10C},
      {"unmasked, colours by their low eight bits", kFontOneBitPerPixel, 0x102, 0x10C},
      {"unmasked, background as the foreground", kFontOneBitPerPixel, 3, 3},
  };
  for (const Mode& m : modes) {
    for (const Text& t : texts) {
      const std::string name = std::string(m.name) + ": " + t.name;
      Check({name.c_str(),
             [&] {
               gl_setwritemode(m.mode);
               gl_setfontcolors(m.background, m.foreground);
               gl_write(t.x, t.y, t.text);
             },
             [&](ReferenceScreen& r) {
               r.SetWriteMode(m.mode);
               r.SetFontColours(m.background, m.foreground);
               r.Write(t.x, t.y, t.text);
             }});
    }
  }
}

TEST_F(FastPrimitives, TextOverhangingABox) {
  // a label wider than its button, as "lightmagenta" is on the palette's
  // 80-pixel buttons: it runs over the box's edges onto what lies beside
  for (const int mode : {kWriteMasked | kFontOneBitPerPixel, kFontOneBitPerPixel}) {
    Check({mode & kWriteMasked ? "masked" : "unmasked",
           [&] {
             gl_fillbox(400, 52, 79, 50, 1);
             gl_setwritemode(mode);
             gl_write(393, 75, "lightmagenta");
           },
           [&](ReferenceScreen& r) {
             r.FillBox(400, 52, 79, 50, 1);
             r.SetWriteMode(mode);
             r.Write(393, 75, "lightmagenta");
           }});
  }
}

TEST_F(FastPrimitives, TextInOtherFontSizes) {
  // glyphs of 8 x 4 take the first four rows of each 8 x 4 block; glyphs 6
  // wide are drawn one pixel at a time
  struct Size {
    int width, height;
  };
  for (const Size s : {Size{8, 4}, Size{6, 8}, Size{8, 16}}) {
    const std::string name = std::to_string(s.width) + " x " + std::to_string(s.height);
    Check({name.c_str(),
           [&] {
             gl_setfont(s.width, s.height, gl_font8x8);
             gl_write(-2, 470, "Abc");
             gl_write(300, 200, "Abc");
           },
           [&](ReferenceScreen& r) {
             r.SetFont(s.width, s.height);
             r.Write(-2, 470, "Abc");
             r.Write(300, 200, "Abc");
           }});
  }
}

// ---------------------------------------------------------------- pointer

TEST_F(FastPrimitives, PointerDrawnAndErasedAtTheCornersAndEdges) {
  struct Place {
    int x, y;
  };
  const Place places[] = {{0, 0},   {639, 0},   {0, 479}, {639, 479}, {2, 2},   {637, 477},
                          {320, 0}, {320, 479}, {0, 240}, {639, 240}, {300, 240}};
  for (const Place p : places) {
    const std::string name = "at " + std::to_string(p.x) + ", " + std::to_string(p.y);
    Check({name.c_str(),
           [&] {
             DrawPointer(p.x, p.y, kPointerColour);
             DrawPointer(p.x, p.y, kEraseColour);
             DrawPointer(p.x + 1, p.y, kPointerColour);
           },
           [&](ReferenceScreen& r) {
             for (const auto& [x, colour] : {std::pair{p.x, kPointerColour},
                                             std::pair{p.x, kEraseColour},
                                             std::pair{p.x + 1, kPointerColour}}) {
               r.Circle(x, p.y, 3, colour);
               r.SetPixel(x, p.y, colour);
             }
           }});
  }
}

}  // namespace
