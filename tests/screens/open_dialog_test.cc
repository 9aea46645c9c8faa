/*
 * Drives OpenFile with scripted mouse and key steps and compares the log of drawing calls and the
 * final pixels with expectations built here from known pictures. A typical test writes a store
 * named "objects", runs a script through RunOpenDialog and examines the ScreenRun that comes back.
 * PreviewRows and PaintPointer build expected pixels, while CallsBetween and Redrawn cut one event
 * out of the log and sum it up. The store has to be in place before the run, because the dialog
 * draws its previews before it handles the first event. A key ends the dialog, so steps left over
 * show that a choice ended it earlier.
 */
#include "screens/open_dialog.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "display/vga.h"
#include "screens/main_menu.h"
#include "store/store.h"
#include "support/region.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Idle;
using headless::Key;
using headless::Move;
using headless::Press;

// Left edges of the wall, floor and player previews. The kind buttons start at the same x, so the
// button expectations use this array too. A preview is 81 pixels wide, so they cover 160 to 240,
// 280 to 360 and 400 to 480, with 39 pixels of background between them.
constexpr int kPreviewX[kKindCount] = {160, 280, 400};
constexpr int kPreviewTop = 288;

// Three pictures in which every cell differs from its neighbours, so a cell
// drawn a pixel too wide or too narrow shows.
StorePictures ThreePictures() {
  StorePictures pictures;
  for (int c = 0; c < kImageColumns; ++c) {
    for (int r = 0; r < kImageRows; ++r) {
      // One step right or down changes the value by a fixed amount modulo 16: 1 and 1 here, 3 and
      // 5 in the floor, 1 and 2 in the player. The results stay within 0 to 15, as Hex needs.
      pictures[0][CellIndex(c, r)] = (c + r) % 16;
      pictures[1][CellIndex(c, r)] = (3 * c + 5 * r + 1) % 16;
      pictures[2][CellIndex(c, r)] = 15 - (c + 2 * r) % 16;
    }
  }
  return pictures;
}

// Needs a colour from 0 to 15: the literal holds 16 digits, and index 16 is already its
// terminating NUL. The test with values outside the palette counts pixels by number instead.
char Hex(int colour) { return "0123456789ABCDEF"[colour]; }

// How a preview looks with one pixel of background around it: 5 x 5
// squares, the last column and row 6 pixels, no grid.
std::vector<std::string> PreviewRows(const ObjectImage& picture) {
  std::vector<std::string> rows;
  // Gives 63 rows of 83 characters, and element [0][0] is the background pixel up and left of the
  // picture. Callers therefore compare from one pixel before the preview, such as (159, 287) for
  // the wall at (160, 288).
  for (int py = -1; py <= 61; ++py) {
    std::string row;
    for (int px = -1; px <= 81; ++px) {
      const bool inside = px >= 0 && px <= 80 && py >= 0 && py <= 60;
      // The clamp makes the last column and row wider: px 80 gives 80 / 5 = 16, which becomes 15,
      // so column 15 covers 75 to 80. In the same way py 60 falls into row 11, which covers 55 to
      // 60.
      row.push_back(inside ? Hex(picture[CellIndex(std::min(px / 5, 15), std::min(py / 5, 11))])
                           : '0');
    }
    rows.push_back(row);
  }
  return rows;
}

// The pointer's 7 x 7 shape about its centre.
constexpr const char* kPointerShape[7] = {"..XXX..", ".X...X.", "X.....X", "X..X..X",
                                          "X.....X", ".X...X.", "..XXX.."};

// Puts the pointer shape in `colour` into rows that start at (left, top).
void PaintPointer(std::vector<std::string>* rows, int left, int top, int x, int y, char colour) {
  // The centre (x, y) is in screen coordinates and nothing is clipped, so the shape must lie
  // wholly within the rows. With the rows starting at (279, 287) and the centre at (302, 300), the
  // centre lands in row 13, column 23, and the shape touches rows 10 to 16 and columns 20 to 26.
  for (int dy = 0; dy < 7; ++dy)
    for (int dx = 0; dx < 7; ++dx)
      if (kPointerShape[dy][dx] == 'X') (*rows)[y - 3 + dy - top][x - 3 + dx - left] = colour;
}

// The menu sets up the font and colours; then the dialog runs.
ScreenRun RunOpenDialog(const std::vector<headless::Step>& script) {
  return RunScreen(script, [] {
    StartUp();
    return OpenFile();
  });
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The calls from the line `first` to the line `last`, both included.
std::vector<std::string> CallsBetween(const ScreenRun& run, const std::string& first,
                                      const std::string& last) {
  // Starts at the first match of `first`. If that line never occurs the result is empty, and if
  // `last` never follows, the result runs to the end of the log; callers have to check both before
  // they trust the slice.
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : Lines(run.calls)) {
    if (line == first) in = true;
    if (in) out.push_back(line);
    if (in && line == last) break;
  }
  return out;
}

// What a run of calls redrew, in order: "floor preview (192 cells)" for a
// run of preview cell fills, "wall button" for a button's face.
std::string Redrawn(const std::vector<std::string>& calls) {
  std::string summary;
  int preview = -1, cells = 0;
  // Closes the pending run of preview cells, if there is one, and appends it to the summary. It
  // must run whenever another item starts and once after the loop, or the last preview would be
  // missing.
  auto flush = [&] {
    if (preview >= 0)
      summary += std::string(summary.empty() ? "" : ", ") + kKindNames[preview] + " preview (" +
                 std::to_string(cells) + " cells)";
    preview = -1;
    cells = 0;
  };
  for (const std::string& line : calls) {
    int x, y, w, h, colour;
    // The literal prefix and all five numbers must match for a result of 5, so the lines, texts
    // and pointer calls are skipped. The gl_line calls between two cell fills therefore don't
    // split a run.
    if (std::sscanf(line.c_str(), "gl_fillbox %d %d %d %d %d", &x, &y, &w, &h, &colour) != 5)
      continue;
    for (int kind = 0; kind < kKindCount; ++kind) {
      // A cell's inside is filled as a 4 x 4 box one pixel in from its corner, so the wall's fills
      // start at x 161 to 236. The count goes on while the kind stays the same: one preview drawn
      // twice in a row would read 384 cells, not 192.
      if (w == 4 && h == 4 && x > kPreviewX[kind] && x < kPreviewX[kind] + 80) {
        if (preview != kind) flush();
        preview = kind;
        ++cells;
      }
      // The face is 80 x 50 at the button's corner. Flushing first keeps the drawing order: a
      // preview followed by a button is listed in that order.
      if (w == 80 && h == 50 && x == kPreviewX[kind] && y == 220) {
        flush();
        summary += std::string(summary.empty() ? "" : ", ") + kKindNames[kind] + " button";
      }
    }
  }
  flush();
  return summary.empty() ? "nothing" : summary;
}

// Whether this process holds the store open.
bool StoreIsOpen() {
  // Looks through the process's own descriptors for a link whose target ends in "/objects". It
  // also returns false when the folder cannot be listed, which is why OpenDialogStoreCheck proves
  // that it can return true.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool open = false;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no terminating NUL, so one byte of the buffer is kept free for it. The entries
    // "." and ".." are not links; readlink fails on them and they are skipped.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    const std::string name(target);
    if (name.size() >= 8 && name.compare(name.size() - 8, 8, "/objects") == 0) open = true;
  }
  closedir(dir);
  return open;
}

// ---------------------------------------------------------------- previews

class OpenDialogPreviews : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
};

TEST_F(OpenDialogPreviews, EachPictureOfAWrittenStoreAsSquaresWithoutGrid) {
  const StorePictures pictures = ThreePictures();
  WriteFileOrDie("objects", StoreText(pictures));
  // The key is the first step, so the screen holds just what the dialog draws on opening, with no
  // pointer over the previews.
  const ScreenRun run = RunOpenDialog({Key()});
  ASSERT_EQ(run.status, 0) << run.error_output;
  for (int kind = 0; kind < kKindCount; ++kind)
    EXPECT_REGION(run.pixels(), kPreviewX[kind] - 1, kPreviewTop - 1, PreviewRows(pictures[kind]))
        << "kind " << kind;
  // the wall's top left corner: cells (0, 0) to (2, 1) hold 0, 1, 2 / 1, 2, 3
  EXPECT_REGION(run.pixels(), 160, 288,
                {"00000111112", "00000111112", "00000111112", "00000111112", "00000111112",
                 "11111222223"});
  // its bottom right corner: column 15 and row 11 are one pixel larger
  EXPECT_REGION(run.pixels(), 230, 338,
                {"888889999990", "888889999990", "888889999990", "888889999990", "888889999990",
                 "99999AAAAAA0", "99999AAAAAA0", "99999AAAAAA0", "99999AAAAAA0", "99999AAAAAA0",
                 "99999AAAAAA0", "000000000000"});
}

TEST_F(OpenDialogPreviews, ValuesOutsideThePaletteDrawnWithThatNumber) {
  StorePictures pictures = ThreePictures();
  struct Cell {
    int kind, c, r, value;
  } cells[] = {{0, 0, 0, 16}, {0, 5, 5, 200}, {0, 15, 11, -1}, {1, 1, 1, 300}, {2, 7, 3, 255}};
  // The values go into the pictures before the store text is made, so the dialog meets them as
  // ordinary integers in the file.
  for (const Cell& cell : cells) pictures[cell.kind][CellIndex(cell.c, cell.r)] = cell.value;
  WriteFileOrDie("objects", StoreText(pictures));
  const ScreenRun run = RunOpenDialog({Key()});
  ASSERT_EQ(run.status, 0) << run.error_output;
  for (const Cell& cell : cells) {
    const int x = kPreviewX[cell.kind] + 5 * cell.c, y = kPreviewTop + 5 * cell.r;
    // the colour is passed on as read; the screen keeps its low 8 bits
    const std::string fill = "gl_fillbox " + std::to_string(x + 1) + " " + std::to_string(y + 1) +
                             " 4 4 " + std::to_string(cell.value);
    // The newline ends the match at the full number, so a fill with 16 cannot be satisfied by one
    // with 160 or 165.
    EXPECT_NE(run.calls.find(fill + "\n"), std::string::npos) << fill;
    // Only the 5 x 5 pixels that belong to the cell are counted, since its lines at x + 5 and y +
    // 5 are drawn over by the next column and row. The low 8 bits of 300 are 44 and those of -1
    // are 255.
    EXPECT_EQ(CountColour(run.pixels(), x, y, x + 4, y + 4, cell.value & 0xFF), 25)
        << "value " << cell.value;
  }
}

TEST_F(OpenDialogPreviews, CellsLeftUnreadAreBlack) {
  ObjectImage nines{};
  for (int i = 0; i < 100; ++i) nines[i] = 9;
  ObjectImage two_fives{};
  // Only the two integers before the "x" arrive. Reading stops there, so the 5 after it fills no
  // cell, neither index 2 nor index 3.
  two_fives[0] = two_fives[1] = 5;
  const ObjectImage zeros{};
  struct Case {
    const char* name;
    bool exists;
    std::string content;
    ObjectImage wall;
  } cases[] = {
      {"missing", false, "", zeros},
      {"empty", true, "", zeros},
      {"short: 100 integers", true, [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "9\n";
         return s;
       }(), nines},
      {"text that is not a number", true, "5\n5\nx\n5\n", two_fives},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so the store left by the case before has to go first. In the
    // first case there is nothing to remove and the failure is ignored.
    std::remove("objects");
    if (c.exists) WriteFileOrDie("objects", c.content);
    const ScreenRun run = RunOpenDialog({Key()});
    ASSERT_EQ(run.status, 0) << run.error_output;
    EXPECT_REGION(run.pixels(), 159, 287, PreviewRows(c.wall));
    EXPECT_REGION(run.pixels(), 279, 287, PreviewRows(zeros));
    EXPECT_REGION(run.pixels(), 399, 287, PreviewRows(zeros));
  }
}

// ---------------------------------------------------------------- set-up

TEST_F(OpenDialogPreviews, SetUpClearsDrawsPreviewsColumnByColumnThenButtonsAndNoPointer) {
  const StorePictures pictures = ThreePictures();
  WriteFileOrDie("objects", StoreText(pictures));
  std::ostringstream want;
  want << "gl_clearscreen 0\n";
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int c = 0; c < kImageColumns; ++c) {
      // Rows run inside columns, and the exact log depends on it. Each cell draws four edges and
      // then its inside: the wall's cell (0, 0) has edges at x 160 and 165 and y 288 and 293, with
      // a fill from (161, 289). Later cells cover the shared edges, but nothing follows the last
      // column and row, which keep their sixth pixel.
      for (int r = 0; r < kImageRows; ++r) {
        const int x = kPreviewX[kind] + 5 * c, y = kPreviewTop + 5 * r;
        const int v = pictures[kind][CellIndex(c, r)];
        want << "gl_line " << x << " " << y << " " << x << " " << y + 5 << " " << v << "\n"
             << "gl_line " << x << " " << y << " " << x + 5 << " " << y << " " << v << "\n"
             << "gl_line " << x + 5 << " " << y + 5 << " " << x << " " << y + 5 << " " << v << "\n"
             << "gl_line " << x + 5 << " " << y + 5 << " " << x + 5 << " " << y << " " << v << "\n"
             << "gl_fillbox " << x + 1 << " " << y + 1 << " 4 4 " << v << "\n";
      }
    }
  }
  const char* labels[kKindCount] = {"185 243 wall", "301 243 floor", "417 243 player"};
  for (int kind = 0; kind < kKindCount; ++kind) {
    const int x = kPreviewX[kind], x2 = x + 80;
    // The raised look: top and left light (9), right and bottom in the face colour (1). The order
    // of the lines decides the corners, because the right line is drawn over the end of the top
    // one and the bottom line over the end of the left one.
    want << "gl_fillbox " << x << " 220 80 50 1\n"
         << "gl_line " << x << " 220 " << x2 << " 220 9\n"
         << "gl_line " << x << " 220 " << x << " 270 9\n"
         << "gl_line " << x2 << " 270 " << x2 << " 220 1\n"
         << "gl_line " << x2 << " 270 " << x << " 270 1\n"
         << "gl_write " << labels[kind] << "\n";
  }
  want << "mouse_close\nvga_setmode 0\n";

  // passes without input draw nothing, so idling changes nothing either
  for (const auto& script : {std::vector<headless::Step>{Key()},
                             std::vector<headless::Step>{Idle(), Idle(), Idle(), Key()}}) {
    const ScreenRun run = RunOpenDialog(script);
    ASSERT_EQ(run.status, 0) << run.error_output;
    // An exact comparison up to the way out, so a single gl_circle would fail it: without a mouse
    // event the dialog draws no pointer.
    EXPECT_EQ(run.CallsFrom("gl_clearscreen"), want.str());
    EXPECT_EQ(run.steps_left, 0);
  }
}

TEST_F(OpenDialogPreviews, FirstEventErasesAtTheOriginAndDrawsOnlyThePointer) {
  WriteFileOrDie("objects", StoreText(ThreePictures()));
  // The same store with only a key gives the reference screen. The move goes to (255, 300), which
  // lies between the wall and floor previews and outside their repair boxes, so the event may add
  // nothing but the pointer.
  const ScreenRun before = RunOpenDialog({Key()});
  const ScreenRun run = RunOpenDialog({Move(255, 300), Key()});
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(run.CallsFrom("gl_circle"),
            "gl_circle 0 0 3 0\ngl_setpixel 0 0 0\n"
            "gl_circle 255 300 3 15\ngl_setpixel 255 300 15\n"
            "mouse_close\nvga_setmode 0\n");
  // the whole screen is the set-up's, with the pointer added and nothing
  // else: the erase at (0, 0) wrote nowhere, on or off the screen
  std::vector<std::string> want = RegionRows(before.pixels(), 0, 0, kScreenWidth, kScreenHeight);
  PaintPointer(&want, 0, 0, 255, 300, 'F');
  EXPECT_REGION(run.pixels(), 0, 0, want);
}

// ---------------------------------------------------------------- clicks

class OpenDialogClicks : public ::testing::Test {
 protected:
  // The fixture's members are constructed before SetUp runs, so the temporary folder exists by the
  // time the store is written.
  void SetUp() override { WriteFileOrDie("objects", StoreText(ThreePictures())); }
  ScopedTempDir dir_;
};

// Choosing needs x and y strictly between the outline's coordinates: for the wall 160 < x < 240
// and 220 < y < 270. So (161, 221) and (239, 269) choose it, while (160, 245) and (200, 270) lie
// on the outline and don't. The result counts from 1, unlike the kind index used elsewhere, which
// counts from 0.
TEST_F(OpenDialogClicks, StrictInteriorOfAKindButtonChoosesIt) {
  struct Case {
    int X, Y;
    int result;  // 0: nothing chosen
  } cases[] = {
      {320, 245, 2}, {161, 221, 1}, {239, 269, 1}, {161, 269, 1}, {239, 221, 1}, {200, 245, 1},
      {440, 245, 3}, {479, 269, 3}, {281, 221, 2},
      // the wall button's outline, the gaps between buttons, a preview
      {160, 245, 0}, {240, 245, 0}, {200, 220, 0}, {200, 270, 0}, {250, 245, 0}, {400, 245, 0},
      {360, 245, 0}, {300, 300, 0}, {200, 219, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("press at (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
    const ScreenRun run = RunOpenDialog({Press(c.X, c.Y), Key()});
    if (c.result != 0) {
      ASSERT_EQ(run.next.screen, Next::kEditor) << run.error_output;
      EXPECT_EQ(run.next.n, c.result);
      EXPECT_EQ(run.steps_left, 1);  // the key was never polled
    } else {
      // a mere movement: the erase, the repairs, the new pointer, then the key
      EXPECT_TRUE(run.ended());
      EXPECT_EQ(run.status, 0) << run.error_output;
      const std::string draw =
          "gl_circle " + std::to_string(c.X) + " " + std::to_string(c.Y) + " 3 15\n";
      EXPECT_NE(run.calls.find(draw), std::string::npos);
      EXPECT_EQ(run.CallsFrom("mouse_close"), "mouse_close\nvga_setmode 0\n");
    }
  }
}

TEST_F(OpenDialogClicks, ChoiceLeavesThePressedLookNoPointerAndClosesTheStore) {
  const ScreenRun run = RunScreen({Press(320, 245), Key()}, [] {
    StartUp();
    const Next next = OpenFile();
    // The check has to happen inside the run, straight after OpenFile returns, to catch a store
    // that the dialog itself left open. An open store replaces the dialog's answer with an ending
    // of status 1.
    if (StoreIsOpen()) return ToEnd(1, "the store is still open");
    return next;
  });
  ASSERT_EQ(run.next.screen, Next::kEditor) << run.error_output;
  EXPECT_EQ(run.next.n, 2) << run.error_output;
  EXPECT_FALSE(run.mouse_closed);
  // the pressed look is the last thing drawn: no pointer after it
  EXPECT_EQ(run.CallsFrom("gl_line 280 220 360 220 1"),
            "gl_line 280 220 360 220 1\ngl_line 280 220 280 270 0\n"
            "gl_line 360 270 360 220 9\ngl_line 360 270 280 270 9\n"
            "gl_write 301 243 floor\n");
  // corners of the floor button: top in the face colour, left black,
  // right and bottom light
  EXPECT_REGION(run.pixels(), 279, 219, {"000", "001", "001"});
  EXPECT_REGION(run.pixels(), 359, 219, {"000", "190", "190"});
  EXPECT_REGION(run.pixels(), 279, 269, {"001", "099", "000"});
  EXPECT_REGION(run.pixels(), 359, 269, {"190", "990", "000"});
}

TEST(OpenDialogStoreCheck, SeesTheStoreWhileItIsOpen) {
  // the check above can fail: it sees a store that ReadStore holds open
  ScopedTempDir dir;
  ObjectImage wall, floor, player;
  // The folder is empty here, yet the store must be open afterwards: ReadStore opens a store that
  // was missing.
  OpenStore store = ReadStore(wall, floor, player);
  ASSERT_TRUE(store.is_open());
  EXPECT_TRUE(StoreIsOpen());
  store.Close();
  EXPECT_FALSE(StoreIsOpen());
}

TEST_F(OpenDialogClicks, ButtonHeldSinceTheMenuChoosesAtTheFirstEventInside) {
  // the menu's click on "Open Object" is still held while the pointer is
  // dragged over the gap and onto "wall"
  const ScreenRun run = RunScreen(
      {Press(300, 185), Press(200, 200), Press(255, 245), Press(240, 245), Press(239, 245),
       Press(200, 245), Key()},
      [] {
        StartUp();
        mouse_update();  // the menu takes the press that opens the dialog
        return OpenFile();
      });
  ASSERT_EQ(run.next.screen, Next::kEditor) << run.error_output;
  EXPECT_EQ(run.next.n, 1);
  EXPECT_EQ(run.steps_left, 2);
  // the choice came at (239, 245): pressed "wall", no pointer there
  EXPECT_EQ(run.CallsFrom("gl_circle 240 245 3 0"),
            "gl_circle 240 245 3 0\ngl_setpixel 240 245 0\n"
            "gl_fillbox 160 220 80 50 1\ngl_line 160 220 240 220 9\ngl_line 160 220 160 270 9\n"
            "gl_line 240 270 240 220 1\ngl_line 240 270 160 270 1\ngl_write 185 243 wall\n"
            "gl_line 160 220 240 220 1\ngl_line 160 220 160 270 0\n"
            "gl_line 240 270 240 220 9\ngl_line 240 270 160 270 9\ngl_write 185 243 wall\n");
}

// ---------------------------------------------------------------- repairs

class OpenDialogRepairs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept in the fixture so that tests can compute the expected pixels from the very pictures the
    // store was written from.
    pictures_ = ThreePictures();
    WriteFileOrDie("objects", StoreText(pictures_));
  }
  ScopedTempDir dir_;
  StorePictures pictures_;
};

// Each box reaches 10 pixels past its preview or button and excludes its own limits. For the
// floor, both need 270 < x < 370; the preview needs 278 < y < 358 and the button 210 < y < 280.
// Only y 279 satisfies both, and then the preview is drawn first.
TEST_F(OpenDialogRepairs, EachEventRedrawsThePreviewAndButtonWhoseBoxHoldsThePointer) {
  struct Case {
    int X, Y;
    const char* redrawn;
  } cases[] = {
      {255, 300, "nothing"},
      {300, 300, "floor preview (192 cells)"},
      {300, 279, "floor preview (192 cells), floor button"},
      {300, 278, "floor button"},
      {300, 280, "floor preview (192 cells)"},
      {300, 211, "floor button"},
      {300, 210, "nothing"},
      {300, 357, "floor preview (192 cells)"},
      {300, 358, "nothing"},
      {150, 300, "nothing"},
      {151, 300, "wall preview (192 cells)"},
      {249, 279, "wall preview (192 cells), wall button"},
      {250, 300, "nothing"},
      {260, 245, "nothing"},
      {270, 245, "nothing"},
      {271, 245, "floor button"},
      {369, 245, "floor button"},
      {369, 300, "floor preview (192 cells)"},
      {370, 300, "nothing"},
      {489, 357, "player preview (192 cells)"},
      {490, 357, "nothing"},
      {440, 250, "player button"},
  };
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.X) + " " + std::to_string(c.Y);
    SCOPED_TRACE("pointer at (" + at + ")");
    // a first event at a neutral place, then the one under test
    const ScreenRun run = RunOpenDialog({Move(255, 300), Move(c.X, c.Y), Key()});
    ASSERT_EQ(run.status, 0) << run.error_output;
    // The erase at (255, 300) in colour 0 can only come from the second event, as the first one
    // erases at the origin. Starting there also keeps the first event's own pointer from ending
    // the slice early, even in the case that stays at (255, 300).
    const std::vector<std::string> event =
        CallsBetween(run, "gl_circle 255 300 3 0", "gl_circle " + at + " 3 15");
    ASSERT_FALSE(event.empty());
    EXPECT_EQ(event.back(), "gl_circle " + at + " 3 15");
    EXPECT_EQ(Redrawn(event), c.redrawn);
  }
}

TEST_F(OpenDialogRepairs, MovingInsideAPreviewRepairsTheRingLeftOnIt) {
  const ScreenRun run = RunOpenDialog({Move(300, 300), Move(302, 300), Key()});
  ASSERT_EQ(run.status, 0) << run.error_output;
  std::vector<std::string> want = PreviewRows(pictures_[1]);
  PaintPointer(&want, 279, 287, 302, 300, 'F');
  EXPECT_REGION(run.pixels(), 279, 287, want);
}

// The repair follows the new position, not the erased one. At (255, 300) no box holds the pointer,
// so the black shape stays in the floor preview; (290, 300) is inside the box again, and the whole
// preview is redrawn.
TEST_F(OpenDialogRepairs, LeavingAPreviewBoxInOneEventLeavesTheRingUntilTheNextEventInside) {
  std::vector<std::string> ring = PreviewRows(pictures_[1]);
  PaintPointer(&ring, 279, 287, 300, 300, '0');
  const ScreenRun left = RunOpenDialog({Move(300, 300), Move(255, 300), Key()});
  ASSERT_EQ(left.status, 0) << left.error_output;
  EXPECT_REGION(left.pixels(), 279, 287, ring);

  std::vector<std::string> repaired = PreviewRows(pictures_[1]);
  PaintPointer(&repaired, 279, 287, 290, 300, 'F');
  const ScreenRun back = RunOpenDialog({Move(300, 300), Move(255, 300), Move(290, 300), Key()});
  ASSERT_EQ(back.status, 0) << back.error_output;
  EXPECT_REGION(back.pixels(), 279, 287, repaired);
}

TEST_F(OpenDialogRepairs, LeavingAButtonBoxInOneEventLeavesTheRingUntilTheNextEventInside) {
  // (170, 232) lies on the wall button's bare face
  std::vector<std::string> ring = Solid(9, 9, '1');
  PaintPointer(&ring, 166, 228, 170, 232, '0');
  const ScreenRun left = RunOpenDialog({Move(170, 232), Move(255, 232), Key()});
  ASSERT_EQ(left.status, 0) << left.error_output;
  EXPECT_REGION(left.pixels(), 166, 228, ring);

  // (245, 232) is right of the wall button but still inside its box, which ends before x 250. The
  // button is repaired although the pointer isn't on it, and the new pointer stays clear of the
  // compared region.
  const ScreenRun back = RunOpenDialog({Move(170, 232), Move(255, 232), Move(245, 232), Key()});
  ASSERT_EQ(back.status, 0) << back.error_output;
  EXPECT_REGION(back.pixels(), 166, 228, Solid(9, 9, '1'));
}

// ---------------------------------------------------------------- a key

TEST(OpenDialogKey, EndsWithStatusZeroLeavingTheStoreAsItWas) {
  const std::string written = StoreText(ThreePictures());
  struct Case {
    const char* name;
    bool exists;
    std::string content;
    std::vector<headless::Step> script;
  } cases[] = {
      {"written store, key at once", true, written, {Key()}},
      {"written store, key after moves", true, written, {Move(300, 300), Press(250, 245), Key()}},
      {"short store with text", true, "1\n2\nthree\n", {Move(320, 200), Key()}},
      {"missing store", false, "", {Key()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.exists) WriteFileOrDie("objects", c.content);
    const ScreenRun run = RunOpenDialog(c.script);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.ended());
    EXPECT_EQ(run.error_output, "");
    EXPECT_TRUE(run.mouse_closed);
    EXPECT_TRUE(run.text_mode);
    EXPECT_EQ(run.steps_left, 0);
    EXPECT_EQ(run.CallsFrom("mouse_close"), "mouse_close\nvga_setmode 0\n");
    // a missing store now exists, empty
    ASSERT_TRUE(FileExists("objects"));
    // Compared byte for byte: the text "three" and the missing integers stay as they were, so
    // leaving by a key neither completes nor rewrites a short store.
    EXPECT_EQ(ReadFileOrDie("objects"), c.content);
  }
}

}  // namespace
