// The object editor over the headless backend: set-up, picking and
// painting, the repairs of what the pointer damages, and the hand-over to
// the save dialog. Each run stops where its script runs out, so the screen
// is the editor's as the last scripted event left it.
#include "screens/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "display/vga.h"
#include "screens/main_menu.h"
#include "store/object_image.h"
#include "support/region.h"
#include "support/screen_run.h"
#include "support/sketch.h"
#include "support/temp_dir.h"

namespace {

using headless::Idle;
using headless::Key;
using headless::Move;
using headless::Press;
using Script = std::vector<headless::Step>;

// ---------------------------------------------------------------- the palette as the table gives it

constexpr ButtonPlace kPalette[16] = {
    {"black", 0, 1, 79, 50, 20, 23},           {"blue", 80, 1, 159, 50, 104, 23},
    {"green", 160, 1, 239, 50, 180, 23},       {"cyan", 240, 1, 319, 50, 264, 23},
    {"red", 320, 1, 399, 50, 348, 23},         {"magenta", 400, 1, 479, 50, 412, 23},
    {"brown", 480, 1, 559, 50, 500, 23},       {"grey", 560, 1, 639, 50, 584, 23},
    {"darkgrey", 0, 52, 79, 102, 8, 75},       {"lightblue", 80, 52, 159, 102, 84, 75},
    {"lightgreen", 160, 52, 239, 102, 161, 75}, {"lightcyan", 240, 52, 319, 102, 244, 75},
    {"lightred", 320, 52, 399, 102, 328, 75},  {"lightmagenta", 400, 52, 479, 102, 393, 75},
    {"yellow", 480, 52, 559, 102, 496, 75},    {"white", 560, 52, 639, 102, 580, 75},
};

// A point well inside palette button i, clear of its label.
int InsideX(int i) { return kPalette[i].x + 10; }
int InsideY(int i) { return kPalette[i].y + 10; }
const headless::Step kPickRed = Press(360, 10);

// The interior of canvas cell (c, r): x 281 + 5c to 284 + 5c, y 289 + 5r to 292 + 5r.
int CellLeft(int c) { return 281 + 5 * c; }
int CellTop(int r) { return 289 + 5 * r; }

// ---------------------------------------------------------------- the expected screen

// The editor's screen drawn by hand from the table and the canvas geometry.
class EditorSketch : public Sketch {
 public:
  using Sketch::Pressed;
  using Sketch::Raised;
  void Raised(int i) { Sketch::Raised(kPalette[i]); }
  void Pressed(int i) { Sketch::Pressed(kPalette[i]); }
  void AllRaised() {
    for (int i = 0; i < 16; ++i) Raised(i);
  }
  // the white grid at a 5-pixel pitch, each cell's colour in its 4 x 4 square
  void Canvas(const ObjectImage& picture) {
    Box(280, 288, 360, 348, 15);
    for (int c = 0; c < 16; ++c)
      for (int r = 0; r < 12; ++r)
        Box(CellLeft(c), CellTop(r), CellLeft(c) + 3, CellTop(r) + 3, picture[CellIndex(c, r)]);
  }
  // the set-up: palette, then canvas
  void SetUp(const ObjectImage& picture) {
    AllRaised();
    Canvas(picture);
  }
};

ObjectImage Blank() {
  ObjectImage picture;
  picture.fill(0);
  return picture;
}

// ---------------------------------------------------------------- running the editor

// The editor and, after a key, the save dialog it hands on to.
ScreenRun RunEditor(int n, const Script& script) {
  return RunFlowFrom(script, [n] {
    StartUp();
    return Making(n);
  });
}

// The logged calls from the first line that starts with `from` (skipping
// `skip` earlier matches) up to, not including, the next line that starts
// with `until`.
std::vector<std::string> CallsBetween(const ScreenRun& run, const std::string& from,
                                      const std::string& until, int skip = 0) {
  std::istringstream lines(run.calls);
  std::vector<std::string> found;
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside) {
      if (line.rfind(from, 0) == 0 && skip-- == 0) inside = true;
      continue;
    }
    if (line.rfind(until, 0) == 0) break;
    found.push_back(line);
  }
  return found;
}

// The palette buttons whose raised look the calls draw, in order: each
// DrawButton starts with the fillbox of its face.
std::vector<int> ButtonsDrawn(const std::vector<std::string>& calls) {
  std::vector<int> drawn;
  for (const std::string& call : calls) {
    for (int i = 0; i < 16; ++i) {
      const ButtonPlace& b = kPalette[i];
      std::ostringstream face;
      face << "gl_fillbox " << b.x << " " << b.y << " " << b.x2 - b.x << " " << b.y2 - b.y << " 1";
      if (call == face.str()) drawn.push_back(i);
    }
  }
  return drawn;
}

// A pressed look draws the left edge black; nothing else draws a black line.
bool AnyButtonPressed(const ScreenRun& run) {
  std::istringstream lines(run.calls);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("gl_line ", 0) == 0 && line.size() > 2 && line.substr(line.size() - 2) == " 0")
      return true;
  return false;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// ---------------------------------------------------------------- set-up

TEST(EditorSetUp, PaletteAndCanvasAndNoPointer) {
  const ScreenRun run = RunEditor(0, {});
  ASSERT_TRUE(run.ran_out) << run.error_output;
  EditorSketch expected;
  expected.SetUp(Blank());
  EXPECT_TRUE(SameScreen(run, expected));
  EXPECT_EQ(run.calls.find("gl_circle"), std::string::npos) << "no pointer before the first event";
}

TEST(EditorSetUp, CallsGiveEveryButtonItsRectangleAndLabelPosition) {
  const ScreenRun run = RunEditor(0, {});
  std::ostringstream expected;
  expected << "gl_clearscreen 0\nmouse_setposition 320 240\n";
  for (const ButtonPlace& b : kPalette) {
    expected << "gl_fillbox " << b.x << " " << b.y << " " << b.x2 - b.x << " " << b.y2 - b.y
             << " 1\n"
             << "gl_line " << b.x << " " << b.y << " " << b.x2 << " " << b.y << " 9\n"
             << "gl_line " << b.x << " " << b.y << " " << b.x << " " << b.y2 << " 9\n"
             << "gl_line " << b.x2 << " " << b.y2 << " " << b.x2 << " " << b.y << " 1\n"
             << "gl_line " << b.x2 << " " << b.y2 << " " << b.x << " " << b.y2 << " 1\n"
             << "gl_write " << b.textX << " " << b.textY << " " << b.label << "\n";
  }
  // then the frame and the cells, column by column
  expected << "gl_line 280 288 280 348 15\n"
           << "gl_line 280 288 360 288 15\n"
           << "gl_line 360 348 280 348 15\n"
           << "gl_line 360 348 360 288 15\n"
           << "gl_fillbox 281 289 79 59 0\n"
           << "gl_line 280 288 280 293 15\n";
  const std::string from_clear = run.CallsFrom("gl_clearscreen");
  EXPECT_EQ(from_clear.substr(0, expected.str().size()), expected.str());
  // the last cell drawn is column 15, row 11
  EXPECT_NE(from_clear.find("gl_line 355 343 355 348 15\n"
                            "gl_line 355 343 360 343 15\n"
                            "gl_line 360 348 355 348 15\n"
                            "gl_line 360 348 360 343 15\n"
                            "gl_fillbox 356 344 4 4 0\n"),
            std::string::npos);
}

TEST(EditorSetUp, FirstEventErasesAtTheMousePlace) {
  const ScreenRun run = RunEditor(0, {Move(100, 400)});
  const std::string from_erase = run.CallsFrom("gl_circle");
  EXPECT_EQ(from_erase.substr(0, from_erase.find("gl_circle 100")),
            "gl_circle 320 240 3 0\ngl_setpixel 320 240 0\n");
  EditorSketch expected;
  expected.SetUp(Blank());
  expected.Pointer(100, 400, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

// Three pictures that differ in every cell.
ObjectImage StoredPicture(int kind) {
  ObjectImage picture;
  for (int k = 0; k < kImageCells; ++k) picture[k] = (k + 5 * kind) % 16;
  return picture;
}

std::string StoreOf(const ObjectImage& wall, const ObjectImage& floor, const ObjectImage& player) {
  std::string text;
  for (const ObjectImage* picture : {&wall, &floor, &player})
    for (int32_t value : *picture) text += std::to_string(value) + "\n";
  return text;
}

TEST(EditorSetUp, LoadsTheNthStoredPicture) {
  ScopedTempDir dir;
  WriteFileOrDie("objects", StoreOf(StoredPicture(0), StoredPicture(1), StoredPicture(2)));
  const ObjectImage expected_pictures[4] = {Blank(), StoredPicture(0), StoredPicture(1),
                                            StoredPicture(2)};
  for (int n = 0; n <= 3; ++n) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    const ScreenRun run = RunEditor(n, {});
    EditorSketch expected;
    expected.SetUp(expected_pictures[n]);
    EXPECT_TRUE(SameScreen(run, expected));
  }
}

// ---------------------------------------------------------------- picking and painting

TEST(EditorPicking, PressOnAMissPicksAndPaintsNothing) {
  struct Miss {
    const char* what;
    int x, y;
  } misses[] = {
      {"line y 51", 40, 51},           {"line y 51 at a button edge", 80, 51},
      {"left edge of button 1", 80, 25}, {"right edge of button 0", 79, 25},
      {"screen edge x 0", 0, 25},      {"right edge of button 7", 639, 25},
      {"top edge y 1", 120, 1},        {"bottom edge y 50", 120, 50},
      {"top edge y 52", 120, 52},      {"bottom edge y 102", 120, 102},
      {"edge on the second row", 400, 80}, {"above the palette", 120, 0},
      {"below the palette", 120, 103}, {"beside the canvas", 100, 300},
      {"under the canvas", 320, 420},  {"vertical grid line", 285, 300},
      {"horizontal grid line", 300, 293}, {"frame left", 280, 300},
      {"frame right", 360, 300},       {"frame bottom", 300, 348},
      {"grid crossing", 300, 308},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.what);
    // a wrong pick would paint cell (2, 3) in a colour other than white,
    // a wrong paint would colour another cell
    const int px = CellLeft(2) + 1, py = CellTop(3) + 1;
    const ScreenRun run = RunEditor(0, {Press(m.x, m.y), Press(px, py), Move(px, py)});
    ASSERT_EQ(run.steps_left, 0);
    EXPECT_FALSE(AnyButtonPressed(run));
    ObjectImage picture = Blank();
    picture[CellIndex(2, 3)] = 15;
    EditorSketch canvas;
    canvas.Canvas(picture);
    canvas.Pointer(px, py, 15);
    EXPECT_REGION(run.pixels(), 270, 280, RegionRows(canvas.data(), 270, 280, 100, 80));
  }
}

TEST(EditorPainting, CellShowsItsColourAtTheNextCanvasEvent) {
  struct Case {
    int column, row, dx, dy;  // the press at (CellLeft + dx, CellTop + dy)
  } cases[] = {{0, 0, 0, 0}, {0, 0, 3, 3}, {15, 11, 3, 0}, {15, 11, 0, 3}, {7, 5, 1, 2}};
  for (const Case& c : cases) {
    const int x = CellLeft(c.column) + c.dx, y = CellTop(c.row) + c.dy;
    SCOPED_TRACE(testing::Message() << "press at (" << x << ", " << y << ")");
    ObjectImage painted = Blank();
    painted[CellIndex(c.column, c.row)] = 4;

    // the event that paints still shows the old colour
    const ScreenRun pressed = RunEditor(0, {kPickRed, Press(x, y)});
    EditorSketch before;
    before.SetUp(Blank());
    before.Pointer(360, 10, 15);
    before.Pressed(4);
    before.Pointer(360, 10, 0);
    for (int i : {4, 3, 5, 12}) before.Raised(i);
    before.Canvas(Blank());
    before.Pointer(x, y, 15);
    EXPECT_TRUE(SameScreen(pressed, before));

    // the release there draws the canvas again and shows it
    const ScreenRun released = RunEditor(0, {kPickRed, Press(x, y), Move(x, y)});
    EditorSketch after = before;
    after.Pointer(x, y, 0);
    after.Canvas(painted);
    after.Pointer(x, y, 15);
    EXPECT_TRUE(SameScreen(released, after));
  }
}

TEST(EditorPainting, WhiteBeforeTheFirstPick) {
  const int x = CellLeft(4) + 2, y = CellTop(4) + 2;
  const ScreenRun run = RunEditor(0, {Press(x, y), Move(x, y)});
  ObjectImage painted = Blank();
  painted[CellIndex(4, 4)] = 15;
  EditorSketch expected;
  expected.SetUp(painted);
  expected.Pointer(x, y, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

TEST(EditorPainting, DragPaintsOnlyTheCellsUnderReportedPositions) {
  const Script script = {
      kPickRed,
      Press(CellLeft(1) + 1, CellTop(1) + 1),
      Press(CellLeft(5) + 1, CellTop(1) + 1),   // cells 2 to 4 of row 1 are crossed, not reported
      Press(CellLeft(5) + 4, CellTop(3) + 1),   // on the grid line x = 310
      Press(CellLeft(5) + 2, CellTop(6) + 3),
      Move(300, 352),  // released below the frame, still in the canvas box
  };
  const ScreenRun run = RunEditor(0, script);
  ObjectImage painted = Blank();
  painted[CellIndex(1, 1)] = 4;
  painted[CellIndex(5, 1)] = 4;
  painted[CellIndex(5, 6)] = 4;
  EditorSketch canvas;
  canvas.Canvas(painted);
  canvas.Pointer(300, 352, 15);
  EXPECT_REGION(run.pixels(), 270, 280, RegionRows(canvas.data(), 270, 280, 100, 80));
}

TEST(EditorPicking, PressedWhileHeldRaisedAfterRelease) {
  // held: the repair draws 4 raised, the pick presses it again after the pointer
  EditorSketch first;
  first.SetUp(Blank());
  first.Pointer(360, 10, 15);
  first.Pressed(4);
  EXPECT_TRUE(SameScreen(RunEditor(0, {kPickRed}), first));

  EditorSketch held = first;
  held.Pointer(360, 10, 0);
  for (int i : {4, 3, 5, 12}) held.Raised(i);
  held.Pointer(370, 30, 15);
  held.Pressed(4);
  EXPECT_TRUE(SameScreen(RunEditor(0, {kPickRed, Press(370, 30)}), held));

  EditorSketch released = first;
  released.Pointer(360, 10, 0);
  for (int i : {4, 3, 5, 12}) released.Raised(i);
  released.Pointer(360, 10, 15);
  EXPECT_TRUE(SameScreen(RunEditor(0, {kPickRed, Move(360, 10)}), released));
}

// ---------------------------------------------------------------- repairs

TEST(EditorRepairs, PaletteRepairOrderAroundTheErasedPointer) {
  struct Case {
    int button;
    std::vector<int> order;
  } cases[] = {{0, {0, 1, 8}},       {7, {7, 6, 8, 15}}, {8, {8, 7, 9, 0}},
               {15, {15, 14, 7}},    {13, {13, 12, 14, 5}}, {5, {5, 4, 6, 13}},
               {14, {14, 13, 15, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer erased on button " << c.button);
    const int x = InsideX(c.button), y = InsideY(c.button);
    const ScreenRun run = RunEditor(0, {Move(x, y), Move(320, 200)});
    std::ostringstream erase;
    erase << "gl_circle " << x << " " << y << " 3 0";
    EXPECT_EQ(ButtonsDrawn(CallsBetween(run, erase.str(), "gl_circle")), c.order);

    EditorSketch expected;
    expected.SetUp(Blank());
    expected.Pointer(x, y, 15);
    expected.Pointer(x, y, 0);
    for (int i : c.order) expected.Raised(i);
    expected.Pointer(320, 200, 15);
    EXPECT_TRUE(SameScreen(run, expected));
  }
}

// "lightmagenta" overhangs button 12 by 7 columns and button 14 by 9: which
// ends show tells which of the three buttons was drawn last.
TEST(EditorRepairs, LightmagentaOverhangShowsTheDrawOrder) {
  auto white_on = [](const ScreenRun& run, int x, int x2) {
    return CountColour(run.pixels(), x, 75, x2, 82, 15);
  };
  EditorSketch label;
  label.Text(393, 75, "lightmagenta", 15);
  const int left_ink = CountColour(label.data(), 393, 75, 399, 82, 15);
  const int right_ink = CountColour(label.data(), 480, 75, 488, 82, 15);
  ASSERT_GT(left_ink, 0);
  ASSERT_GT(right_ink, 0);

  // set-up: 14 drawn after 13 covers the right end only
  const ScreenRun set_up = RunEditor(0, {});
  EXPECT_EQ(white_on(set_up, 393, 399), left_ink);
  EXPECT_EQ(white_on(set_up, 480, 488), 0);
  // around 13: 12 and 14 after it cover both ends
  const ScreenRun around_13 = RunEditor(0, {Move(440, 60), Move(320, 200)});
  EXPECT_EQ(white_on(around_13, 393, 399), 0);
  EXPECT_EQ(white_on(around_13, 480, 488), 0);
  // around 5: 13 drawn last shows both ends
  const ScreenRun around_5 = RunEditor(0, {Move(440, 10), Move(320, 200)});
  EXPECT_EQ(white_on(around_5, 393, 399), left_ink);
  EXPECT_EQ(white_on(around_5, 480, 488), right_ink);
}

TEST(EditorRepairs, OnlyRows51And52And110DrawTheWholePalette) {
  struct Case {
    int y;
    bool whole;
  } cases[] = {{51, true},   {52, true},   {110, true}, {50, false},
               {53, false},  {102, false}, {109, false}, {111, false}};
  for (const Case& c : cases) {
    for (int x : {0, 330, 639}) {
      SCOPED_TRACE(testing::Message() << "new position (" << x << ", " << c.y << ")");
      const ScreenRun run = RunEditor(0, {Move(x, c.y)});
      EXPECT_EQ(ButtonsDrawn(CallsBetween(run, "gl_circle 320 240 3 0", "gl_circle")),
                c.whole ? Range(0, 15) : std::vector<int>{});
    }
  }
}

TEST(EditorRepairs, ErasedPointerOnTheLine51IsRepairedByTheNextFullDraw) {
  // (40, 51) lies in no button: its erase stays until y = 110 draws all
  const ScreenRun damaged = RunEditor(0, {Move(40, 51), Move(40, 200)});
  EditorSketch expected;
  expected.SetUp(Blank());
  expected.AllRaised();
  expected.Pointer(40, 51, 15);
  expected.Pointer(40, 51, 0);
  expected.Pointer(40, 200, 15);
  EXPECT_TRUE(SameScreen(damaged, expected));

  const ScreenRun repaired = RunEditor(0, {Move(40, 51), Move(40, 110)});
  EditorSketch clean;
  clean.SetUp(Blank());
  clean.Pointer(40, 110, 15);
  EXPECT_TRUE(SameScreen(repaired, clean));
}

TEST(EditorRepairs, CanvasBoxEdges) {
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{273, 300, true},  {367, 300, true},  {320, 281, true},  {320, 355, true},
               {273, 281, true},  {367, 355, true},  {272, 300, false}, {368, 300, false},
               {320, 280, false}, {320, 356, false}, {273, 280, false}, {368, 355, false}};
  const int cx = CellLeft(8), cy = CellTop(6);  // cell (8, 6), far from every edge point
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "new position (" << c.x << ", " << c.y << ")");
    const ScreenRun run = RunEditor(0, {kPickRed, Press(cx + 1, cy + 1), Move(c.x, c.y)});
    EXPECT_REGION(run.pixels(), cx, cy, Solid(4, 4, c.inside ? '4' : '0'));
    std::ostringstream erase;
    erase << "gl_circle " << cx + 1 << " " << cy + 1 << " 3 0";
    const std::vector<std::string> calls = CallsBetween(run, erase.str(), "gl_circle");
    const bool canvas_drawn =
        std::find(calls.begin(), calls.end(), "gl_line 280 288 280 348 15") != calls.end();
    EXPECT_EQ(canvas_drawn, c.inside);
  }
}

TEST(EditorRepairs, PointerErasedOverTheCanvasOutsideTheBoxLeavesItsMark) {
  const int x = CellLeft(0) + 1, y = CellTop(0) + 1;
  const ScreenRun run = RunEditor(0, {Move(x, y), Move(100, 300)});
  EditorSketch expected;
  expected.SetUp(Blank());
  expected.Pointer(x, y, 0);  // white grid pixels under the circle turn black
  expected.Pointer(100, 300, 15);
  EXPECT_TRUE(SameScreen(run, expected));
  EXPECT_EQ(PixelAt(run.pixels(), x - 2, y - 2), 0) << "grid crossing (280, 288) blackened";
}

// ---------------------------------------------------------------- hand-over

TEST(EditorHandOver, KeyWhileHeldHandsOverTheCellPaintedLast) {
  ScopedTempDir dir;
  // column 1, row 0 painted red at the very last event, never shown
  const ScreenRun run = RunEditor(0, {kPickRed, Press(CellLeft(1) + 1, CellTop(0) + 1), Key(),
                                      Press(250, 240)});
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(run.steps_left, 0);
  std::string expected;
  for (int line = 1; line <= 576; ++line) expected += line == 13 ? "4\n" : "0\n";
  EXPECT_EQ(ReadFileOrDie("objects"), expected);
}

// What the editor itself returns: the save dialog with the picture as
// painted, the mouse still open and the screen still shown.
TEST(EditorHandOver, KeyReturnsTheSaveDialogWithThePicture) {
  ScopedTempDir dir;
  const ScreenRun run = RunScreen({kPickRed, Press(CellLeft(1) + 1, CellTop(0) + 1), Key()}, [] {
    StartUp();
    return Making(0);
  });
  ASSERT_EQ(run.next.screen, Next::kSaveDialog) << run.error_output;
  ObjectImage expected = Blank();
  expected[CellIndex(1, 0)] = 4;
  EXPECT_EQ(run.next.picture, expected);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.steps_left, 0);
  EXPECT_FALSE(run.mouse_closed);
  EXPECT_FALSE(run.text_mode);
  EXPECT_EQ(run.calls.find("What is it?"), std::string::npos) << "the editor drew no dialog";
  EXPECT_FALSE(FileExists("objects"));
}

TEST(EditorHandOver, KeyEndsEditingWithOrWithoutAnEvent) {
  for (const Script& script : {Script{Key(), Key()}, Script{Move(500, 400), Idle(), Key(), Key()},
                               Script{Press(360, 10), Key(), Key()}}) {
    const ScreenRun run = RunEditor(0, script);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(run.steps_left, 0);
    // the save dialog took the screen over and its key ended the program
    EXPECT_NE(run.calls.find("gl_write 270 200 What is it?\n"), std::string::npos);
    EXPECT_TRUE(run.mouse_closed);
    EXPECT_TRUE(run.text_mode);
  }
}

}  // namespace
