// The screen core over the headless backend: drawing, clipping, text and
// the pass-by-pass presenting of the screen.
#include <gtest/gtest.h>

#include "headless/headless.h"
#include "display/vga.h"
#include "support/graphics_screen.h"
#include "support/region.h"

namespace {

// Drives the screen through its drawing, text and input calls and reads the result back from the
// pixels or from the headless backend's counters. The drawing tests compare small regions, one hex
// digit per pixel, or count a colour in a rectangle that includes both of its corners. The input
// tests first set a script, whose steps mouse_update and vga_getkey then take in order from the
// front. Whether pixels changed since the previous mouse_update decides if the next one presents
// the screen and if its poll may wait. The last test opens the screen itself and so does without
// the fixture.
class ScreenCore : public GraphicsScreenTest {
 protected:
  // what a pass of the save dialog draws without input
  void DrawPointerLikePass() {
    // Repeated calls paint the same pixels, so the first changes the screen and a second changes
    // nothing.
    gl_circle(100, 100, 3, 15);
    gl_setpixel(100, 100, 15);
  }
};

TEST_F(ScreenCore, GraphicsModeStartsAllBlack) {
  // The whole screen is made non-black first; otherwise the count would pass even if the mode set
  // cleared nothing.
  gl_fillbox(0, 0, 640, 480, 7);
  vga_setmode(kGraphicsMode);
  EXPECT_EQ(CountColour(screen(), 0, 0, 639, 479, 0), 640 * 480);
}

TEST_F(ScreenCore, LineIncludesBothEndsInEveryDirection) {
  gl_line(10, 10, 13, 10, 4);  // rightwards
  gl_line(13, 12, 10, 12, 5);  // leftwards
  gl_line(20, 10, 20, 13, 6);  // downwards
  gl_line(22, 13, 22, 10, 7);  // upwards
  gl_line(30, 10, 30, 10, 9);  // a single point
  // The region starts one pixel before the lines, so overshoot shows as well as a missing end: x
  // 10 to 13 gives four pixels, with blanks at 9 and 14.
  EXPECT_REGION(screen(), 9, 9, {"000000", "044440", "000000", "055550", "000000"});
  EXPECT_REGION(screen(), 19, 9, {"00000", "06070", "06070", "06070", "06070", "00000"});
  EXPECT_EQ(PixelAt(screen(), 30, 10), 9);
}

TEST_F(ScreenCore, DiagonalLineIsConnected) {
  gl_line(0, 0, 3, 3, 2);
  EXPECT_REGION(screen(), 0, 0, {"2000", "0200", "0020", "0002"});
}

TEST_F(ScreenCore, FillboxCoversWidthByHeightFromCorner) {
  gl_fillbox(5, 5, 3, 2, 12);
  EXPECT_REGION(screen(), 4, 4, {"00000", "0CCC0", "0CCC0", "00000"});
  gl_fillbox(20, 20, 0, 5, 12);  // empty boxes draw nothing
  gl_fillbox(20, 20, 5, -1, 12);
  EXPECT_EQ(CountColour(screen(), 15, 15, 30, 30, 12), 0);
}

TEST_F(ScreenCore, CircleOfRadiusThreeIsTheSameEveryTime) {
  // The region's corner is (100, 100), so the centre (103, 104) puts the ring in columns 100 to
  // 106 and rows 101 to 107. Row 100 must stay blank.
  const std::vector<std::string> ring = {
      "0000000", "0011100", "0100010", "1000001", "1000001", "1000001", "0100010", "0011100"};
  gl_circle(103, 104, 3, 1);
  EXPECT_REGION(screen(), 100, 100, ring);
  gl_circle(103, 104, 3, 1);
  EXPECT_REGION(screen(), 100, 100, ring);
  gl_circle(203, 104, 3, 1);
  EXPECT_REGION(screen(), 200, 100, ring);
}

TEST_F(ScreenCore, NothingIsWrittenOffTheScreen) {
  // corners and edges: only the on-screen pixels of each shape appear
  gl_circle(0, 0, 3, 15);
  // This is the lower right quarter of the radius 3 ring: the centre is the corner pixel, and
  // column 3 is set in rows 0 and 1.
  EXPECT_REGION(screen(), 0, 0, {"000F", "000F", "00F0", "FF00"});
  gl_circle(639, 479, 3, 15);
  EXPECT_REGION(screen(), 636, 476, {"00FF", "0F00", "F000", "F000"});
  gl_fillbox(-5, -5, 10, 10, 4);
  // The box spans -5 to 4 both ways, so 5 x 5 of its 100 pixels are on the screen. Clipping must
  // cut the box, not shift it to the corner.
  EXPECT_EQ(CountColour(screen(), 0, 0, 639, 479, 4), 25);
  gl_line(-100, 200, 700, 200, 2);
  EXPECT_EQ(CountColour(screen(), 0, 200, 639, 200, 2), 640);
  // These points are one step past the right, bottom and top left edges. Colour 9 is not used
  // before in this test, so one stray write, even wrapped onto another row, would be counted.
  gl_setpixel(640, 0, 9);
  gl_setpixel(0, 480, 9);
  gl_setpixel(-1, -1, 9);
  EXPECT_EQ(CountColour(screen(), 0, 0, 639, 479, 9), 0);
  // Outside the screen the read gives -1, which no stored colour can equal, since colours keep
  // eight bits.
  EXPECT_EQ(gl_getpixel(640, 0), -1);
}

TEST_F(ScreenCore, ColourUsesLowEightBits) {
  gl_setpixel(1, 1, -1);
  gl_setpixel(2, 1, 256 + 3);
  EXPECT_EQ(PixelAt(screen(), 1, 1), 255);
  EXPECT_EQ(PixelAt(screen(), 2, 1), 3);
}

TEST_F(ScreenCore, MaskedTextPaintsGlyphPixelsOnly) {
  gl_fillbox(0, 0, 16, 8, 4);
  gl_write(0, 0, "Hi");
  // Two characters of 8 x 8 pixels fill the 16 x 8 red box exactly, so each pixel must be either
  // stroke or untouched background.
  int white = CountColour(screen(), 0, 0, 15, 7, 15);
  int red = CountColour(screen(), 0, 0, 15, 7, 4);
  EXPECT_GT(white, 10);
  EXPECT_EQ(white + red, 16 * 8) << "the background between strokes stays red";
  EXPECT_EQ(CountColour(screen(), 16, 0, 23, 7, 15), 0) << "8 pixels per character";
}

TEST_F(ScreenCore, UnmaskedTextPaintsItsBackground) {
  gl_fillbox(0, 0, 8, 8, 4);
  gl_setwritemode(kFontOneBitPerPixel);
  // The first colour is the background, the second the strokes. Together they must account for all
  // 64 pixels of the cell, leaving none of the red.
  gl_setfontcolors(2, 14);
  gl_write(0, 0, "A");
  EXPECT_EQ(CountColour(screen(), 0, 0, 7, 7, 4), 0);
  EXPECT_EQ(CountColour(screen(), 0, 0, 7, 7, 2) + CountColour(screen(), 0, 0, 7, 7, 14), 64);
}

TEST_F(ScreenCore, EveryPrintableCharacterHasAGlyphAndSpaceIsBlank) {
  // 33 to 126 are the printable ASCII codes after the space. The screen is cleared for each, so
  // that no glyph passes on the pixels of the one before.
  for (int code = 33; code <= 126; ++code) {
    gl_clearscreen(0);
    const char text[2] = {static_cast<char>(code), 0};
    gl_write(8, 8, text);
    EXPECT_GT(CountColour(screen(), 8, 8, 15, 15, 15), 0) << "character " << code;
  }
  gl_clearscreen(0);
  gl_write(8, 8, " ");
  // The whole screen is counted, not just the cell, so a space that painted elsewhere would fail
  // too.
  EXPECT_EQ(CountColour(screen(), 0, 0, 639, 479, 15), 0);
}

TEST_F(ScreenCore, TextColourFollowsFontColours) {
  gl_setfontcolors(0, 4);
  gl_write(0, 0, "X");
  EXPECT_GT(CountColour(screen(), 0, 0, 7, 7, 4), 0);
  EXPECT_EQ(CountColour(screen(), 0, 0, 7, 7, 15), 0);
}

TEST_F(ScreenCore, PresentsOnlyAfterAPassThatChangedPixels) {
  headless::SetScript({headless::Idle(), headless::Idle(), headless::Idle(), headless::Idle()});
  // Counts are compared with this one, since earlier presents stay in the total.
  const int before = headless::PresentCount();
  mouse_update();  // the mode set changed every pixel: presented
  EXPECT_EQ(headless::PresentCount(), before + 1);
  gl_setpixel(5, 5, 0);  // same colour: no change
  mouse_update();
  EXPECT_EQ(headless::PresentCount(), before + 1);
  // The first write changes the pixel from 0 to 3 and the second changes nothing. The change must
  // still be remembered, and the pass presents once, not once per write.
  gl_setpixel(5, 5, 3);
  gl_setpixel(5, 5, 3);
  mouse_update();
  EXPECT_EQ(headless::PresentCount(), before + 2);
  mouse_update();
  EXPECT_EQ(headless::PresentCount(), before + 2);
}

TEST_F(ScreenCore, WaitsOnlyAfterAPassThatChangedNothing) {
  headless::SetScript({headless::Idle(), headless::Idle(), headless::Idle()});
  mouse_update();  // after the mode set: every pixel changed
  EXPECT_FALSE(headless::LastPollMayWait());
  DrawPointerLikePass();
  mouse_update();  // a pass without input that drew: the next one may draw too
  EXPECT_FALSE(headless::LastPollMayWait());
  DrawPointerLikePass();  // the same pixels again: nothing changed
  mouse_update();
  EXPECT_TRUE(headless::LastPollMayWait());
}

TEST_F(ScreenCore, MouseUpdateTakesOneEventAtATime) {
  headless::SetScript({headless::Press(10, 20), headless::Move(11, 21), headless::Key('q'),
                       headless::Idle()});
  EXPECT_EQ(vga_getkey(), 0) << "the key is not yet at the front";
  ASSERT_EQ(mouse_update(), 1);
  EXPECT_EQ(mouse_getx(), 10);
  EXPECT_EQ(mouse_gety(), 20);
  EXPECT_NE(mouse_getbutton(), 0);
  ASSERT_EQ(mouse_update(), 1);
  EXPECT_EQ(mouse_getx(), 11);
  // The button belongs to the event taken last: the move reports none, without a release step in
  // the script.
  EXPECT_EQ(mouse_getbutton(), 0);
  EXPECT_EQ(mouse_update(), 0) << "a waiting key is no mouse event";
  EXPECT_EQ(mouse_getx(), 11) << "the position stays as of the last event";
  // The mouse_update before this left the key at the front, so it can still be read here.
  EXPECT_NE(vga_getkey(), 0);
  EXPECT_EQ(vga_getkey(), 0) << "the key was consumed";
  EXPECT_EQ(mouse_update(), 0);
  EXPECT_EQ(headless::StepsLeft(), 0);
}

TEST_F(ScreenCore, SetPositionIsReportedWithoutAnEvent) {
  headless::SetScript({headless::Idle()});
  mouse_setposition(300, 240);
  EXPECT_EQ(mouse_getx(), 300);
  EXPECT_EQ(mouse_gety(), 240);
  // The backend's pointer is moved as well, not only the position that mouse_getx reports.
  EXPECT_EQ(headless::MovedMouseX(), 300);
  EXPECT_EQ(mouse_update(), 0);
}

// Putting the pointer somewhere moves the pointer only: the events that
// wait are taken where they happened, the key between them in its place.
TEST_F(ScreenCore, SetPositionMovesNoEventWaiting) {
  headless::SetScript({headless::Move(300, 152), headless::Key('q'), headless::Press(250, 245)});
  mouse_setposition(320, 240);
  EXPECT_EQ(headless::MovedMouseX(), 320);
  EXPECT_EQ(headless::MovedMouseY(), 240);
  ASSERT_EQ(mouse_update(), 1);
  // The move reports its own place, not the 320, 240 set just before it.
  EXPECT_EQ(mouse_getx(), 300);
  EXPECT_EQ(mouse_gety(), 152);
  EXPECT_EQ(mouse_getbutton(), 0);
  EXPECT_NE(vga_getkey(), 0);
  mouse_setposition(320, 240);
  ASSERT_EQ(mouse_update(), 1);
  EXPECT_EQ(mouse_getx(), 250);
  EXPECT_EQ(mouse_gety(), 245);
  EXPECT_NE(mouse_getbutton(), 0);
}

// A script that ran out, or a key no loop takes, loses the screen: the
// polls take nothing more until the screen is opened again.
TEST_F(ScreenCore, AScriptThatRanOutLosesTheScreenUntilItOpensAgain) {
  struct Case {
    std::vector<headless::Step> script;
    const char* reason;
  } cases[] = {
      {{}, "headless: the input script ran out after 0 steps"},
      {{headless::Move(1, 1), headless::Key()}, "headless: no loop took the waiting key after 1 steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Opening again clears the loss and the reason left by the case before.
    vga_setmode(kGraphicsMode);
    EXPECT_FALSE(ScreenLost());
    EXPECT_EQ(ScreenFailure(), "");
    headless::SetScript(c.script);
    // An untaken key loses the screen only after repeated polls. The limit ends the loop if that
    // never happens, and the assertion below then fails.
    for (int poll = 0; poll < 2000 && !ScreenLost(); ++poll) mouse_update();
    ASSERT_TRUE(ScreenLost());
    EXPECT_TRUE(headless::ScriptRanOut());
    EXPECT_EQ(ScreenFailure(), c.reason);

    headless::SetScript({headless::Key('q'), headless::Move(5, 5)});
    EXPECT_EQ(vga_getkey(), 0);
    EXPECT_EQ(mouse_update(), 0);
    EXPECT_EQ(headless::StepsLeft(), 2) << "a lost screen takes no input";
    EXPECT_EQ(ScreenFailure(), c.reason) << "the first failure stays the one told";

    ASSERT_EQ(vga_setmode(kGraphicsMode), 0);
    EXPECT_FALSE(ScreenLost());
    // The script set while the screen was lost is kept, and its first step is served once the
    // screen is open.
    EXPECT_EQ(vga_getkey(), 'q');
  }
}

TEST(ScreenCoreOpen, AScreenThatCannotOpenIsAValueWithItsReason) {
  // Leaves graphics mode first, so that the mode set below has to open the screen and can meet the
  // refusal.
  vga_setmode(kTextMode);
  headless::RefuseNextOpen("no display here");
  EXPECT_EQ(vga_setmode(kGraphicsMode), -1);
  EXPECT_EQ(ScreenFailure(), "no display here");
  EXPECT_FALSE(headless::IsOpen());
  EXPECT_FALSE(ScreenLost()) << "a screen that never opened was not lost";
  EXPECT_EQ(vga_setmode(kGraphicsMode), 0) << "the refusal was for one open only";
  EXPECT_EQ(ScreenFailure(), "");
  EXPECT_TRUE(headless::IsOpen());
}

}  // namespace
