// The main menu over the headless backend: what start-up shows, the hot
// boxes and their highlighting, and the ways out.
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "display/vga.h"
#include "support/region.h"
#include "support/screen_run.h"

namespace {

using headless::Idle;
using headless::Key;
using headless::Move;
using headless::Press;

struct Text {
  const char* text;
  int x, y;
};
constexpr Text kBanner = {"Veskv1.02", 0, 5};
constexpr Text kEntries[3] = {{"New Object", 260, 150}, {"Open Object", 257, 180}, {"Exit", 280, 210}};

// The font is 8 pixels wide, so "New Object" covers 80 columns, 260 to 339 when it starts at x
// 260.
int Width(const Text& t) { return 8 * static_cast<int>(std::strlen(t.text)); }

// The text as the font draws it in `colour` on black, as hex rows.
std::vector<std::string> Rendered(const Text& t, int colour) {
  vga_setmode(kGraphicsMode);
  gl_setfont(8, 8, gl_font8x8);
  gl_setwritemode(kWriteMasked | kFontOneBitPerPixel);
  gl_setfontcolors(0, colour);
  // Written at the screen's corner wherever t itself sits, so the rows begin at the text's own
  // first pixel and can be compared at any position. The font, write mode and colours have to be
  // set before this.
  gl_write(0, 0, t.text);
  return RegionRows(ScreenPixels(), 0, 0, Width(t), 8);
}

// The text whole in `colour`; the 7 x 7 square of a pointer drawn at
// (px, py) over it is not compared.
void ExpectText(const ScreenRun& run, const Text& t, int colour, int px = -100, int py = -100) {
  std::vector<std::string> rows = Rendered(t, colour);
  // A '.' is a pixel left uncompared. With the pointer at (300, 152) over "New Object", columns 37
  // to 43 and rows 0 to 5 are blanked. The default of -100 is more than 3 away from every text
  // pixel, so nothing is.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < Width(t); ++c)
      if (std::abs(t.x + c - px) <= 3 && std::abs(t.y + r - py) <= 3) rows[r][c] = '.';
  EXPECT_REGION(run.pixels(), t.x, t.y, rows) << t.text;
}

ScreenRun RunMenu(std::vector<headless::Step> script) {
  return RunScreen(script, [] {
    StartUp();
    return RunMainMenu();
  });
}

// The rows hold 17 F pixels, the number the start-up test adds to the text's. The centre is the
// fourth pixel of the fourth row, so a pointer at (300, 240) is compared from (297, 237).
const std::vector<std::string> kPointer = {"..FFF..", ".F...F.", "F.....F", "F..F..F",
                                           "F.....F", ".F...F.", "..FFF.."};

TEST(MainMenu, StartUpShowsBannerEntriesAndPointer) {
  const ScreenRun run = RunMenu({Key()});
  ASSERT_EQ(run.status, 0);
  ExpectText(run, kBanner, 15);
  for (const Text& t : kEntries) ExpectText(run, t, 15);
  EXPECT_REGION(run.pixels(), 297, 237, kPointer);
  // nothing else: banner, three entries and the pointer's 17 pixels
  int text_pixels = 0;
  // White is counted inside the text boxes that ExpectText has just checked. The pointer at rows
  // 237 to 243 lies below them all, so its pixels are not counted twice. White and black together
  // must then fill the screen, which rules out a third colour.
  for (const Text& t : {kBanner, kEntries[0], kEntries[1], kEntries[2]})
    text_pixels += CountColour(run.pixels(), t.x, t.y, t.x + Width(t) - 1, t.y + 7, 15);
  EXPECT_EQ(CountColour(run.pixels(), 0, 0, 639, 479, 15), text_pixels + 17);
  EXPECT_EQ(CountColour(run.pixels(), 0, 0, 639, 479, 0), 640 * 480 - text_pixels - 17);
}

TEST(MainMenu, StartUpOrderAndMousePlacement) {
  const ScreenRun run = RunMenu({Key()});
  EXPECT_EQ(run.calls.substr(0, run.calls.find("gl_write")),
            "vga_init\n"
            "vga_setmode 10\n"
            "gl_setcontextvga 10\n"
            "vga_setmousesupport 1\n"
            "gl_setfont 8 8\n"
            "gl_setwritemode 3\n"
            "gl_setfontcolors 0 15\n");
  // The two lines are searched for as one string, so no other logged call may come between the
  // last entry and the placing of the pointer.
  EXPECT_NE(run.calls.find("gl_write 280 210 Exit\nmouse_setposition 300 240\n"), std::string::npos);
}

// Which entry, if any, a pointer at (X, Y) turns red.
struct HotCase {
  int X, Y;
  int red_entry;  // -1: none
};

// Each box is tested on its edges and one pixel outside them. The boxes do not match the texts
// exactly: "New Object" ends at column 339 but its box at 342, while "Exit" runs to 311 and its
// box stops at 309, so 310 and 311 are over the text and must stay white.
TEST(MainMenu, HotBoxEdgesHighlightInRed) {
  const HotCase cases[] = {
      {258, 148, 0}, {342, 159, 0}, {257, 150, -1}, {343, 150, -1}, {300, 147, -1}, {300, 160, -1},
      {255, 178, 1}, {344, 189, 1}, {254, 180, -1}, {345, 180, -1}, {300, 177, -1}, {300, 190, -1},
      {278, 208, 2}, {309, 219, 2}, {277, 210, -1}, {310, 210, -1}, {311, 210, -1}, {300, 220, -1},
      {300, 240, -1}};
  for (const HotCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer at (" << c.X << ", " << c.Y << ")");
    const ScreenRun run = RunMenu({Move(c.X, c.Y), Key()});
    ASSERT_EQ(run.status, 0);
    for (int i = 0; i < 3; ++i) {
      const Text& t = kEntries[i];
      const int right = t.x + Width(t) - 1;
      const int red = CountColour(run.pixels(), t.x, t.y, right, t.y + 7, 4);
      // The pointer may cover part of the red text, so some red is enough here; the entries not
      // pointed at must have none.
      if (i == c.red_entry)
        EXPECT_GT(red, 0) << t.text << " should be red";
      else
        EXPECT_EQ(red, 0) << t.text << " should be white";
    }
  }
}

TEST(MainMenu, HighlightChangesOnlyAtMouseEvents) {
  // The idle passes bring no mouse event, so the red must outlast them.
  const ScreenRun run = RunMenu({Move(300, 152), Idle(), Idle(), Key()});
  ExpectText(run, kEntries[0], 4, 300, 152);
  const ScreenRun left = RunMenu({Move(300, 152), Idle(), Move(100, 400), Key()});
  ExpectText(left, kEntries[0], 15);
}

TEST(MainMenu, ErasedPointerOverTextIsRepairedAtTheSameEvent) {
  // the pointer sits on "Exit", then on the banner, then leaves both
  const ScreenRun run = RunMenu({Move(284, 212), Move(20, 8), Move(500, 400), Key()});
  ExpectText(run, kEntries[2], 15);
  ExpectText(run, kBanner, 15);
  EXPECT_REGION(run.pixels(), 497, 397, kPointer);
  EXPECT_EQ(CountColour(run.pixels(), 297, 237, 303, 243, 15), 0) << "start position erased";
}

TEST(MainMenu, PressOutsideEveryBoxDoesNothing) {
  // The first press is on the last columns of "Exit" but one pixel right of its box; had it ended
  // the menu, four steps would be left. The last pointer begins at column 340, just past "New
  // Object", so the texts can be compared whole.
  const ScreenRun run = RunMenu({Press(310, 212), Press(100, 100), Press(343, 150), Idle(), Key()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.steps_left, 0) << "only the key ended the menu";
  for (const Text& t : kEntries) ExpectText(run, t, 15);
}

// a press without movement is an event of its own
TEST(MainMenu, ExitPressEndsAtThatEvent) {
  // Both side edges of the box must work for a press as they do for the highlight.
  for (int x : {278, 309}) {
    const ScreenRun run = RunMenu({Move(x, 212), Press(x, 212), Key(), Key()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.steps_left, 2) << "x " << x << ": no key was needed";
    EXPECT_TRUE(run.mouse_closed);
    EXPECT_TRUE(run.text_mode);
    ExpectText(run, kEntries[2], 4, x, 212);
  }
}

TEST(MainMenu, KeyEndsWithOrWithoutMovement) {
  for (auto script : {std::vector<headless::Step>{Key()},
                      std::vector<headless::Step>{Move(10, 10), Idle(), Key()}}) {
    const ScreenRun run = RunMenu(script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.steps_left, 0);
    EXPECT_TRUE(run.text_mode);
  }
}

TEST(MainMenu, WayOutClosesMouseThenTextModeThenExits) {
  for (auto script : {std::vector<headless::Step>{Key()},
                      std::vector<headless::Step>{Press(290, 215)}}) {
    const ScreenRun run = RunMenu(script);
    EXPECT_EQ(run.status, 0);
    const std::string tail = "mouse_close\nvga_setmode 0\n";
    // Without this, a shorter log would make the subtraction below wrap round and substr throw.
    ASSERT_GE(run.calls.size(), tail.size());
    EXPECT_EQ(run.calls.substr(run.calls.size() - tail.size()), tail);
    EXPECT_TRUE(run.error_output.empty()) << run.error_output;
  }
}

}  // namespace
