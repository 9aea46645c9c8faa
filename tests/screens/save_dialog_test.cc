// The save dialog over the headless backend: the prompt, the kind buttons
// and their shared edges, the repair box, saving into the store and every
// way out. Tests that save run in a fresh folder and compare the store's
// bytes.
#include "screens/save_dialog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "support/region.h"
#include "support/screen_run.h"
#include "support/sketch.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using headless::Idle;
using headless::Key;
using headless::Move;
using headless::Press;
using Script = std::vector<headless::Step>;

// Label, left, top, right, bottom and text position. The index is the kind, which also fixes the
// picture's place in the store. Neighbours share an edge: x 290 is both the wall's right and the
// floor's left, and x 370 joins floor and player.
constexpr ButtonPlace kKinds[3] = {
    {"wall", 210, 220, 290, 270, 235, 243},
    {"floor", 290, 220, 370, 270, 311, 243},
    {"player", 370, 220, 450, 270, 387, 243},
};
// Can't be 0, because 0 is the wall.
constexpr int kNone = -1;

// ---------------------------------------------------------------- the expected screen

// The dialog's screen drawn by hand from the button table.
class DialogSketch : public Sketch {
 public:
  using Sketch::Pressed;
  using Sketch::Raised;
  // Declaring this overload would hide the base class's Raised, which takes a ButtonPlace; the
  // using declarations above keep both callable.
  void Raised(int k) { Sketch::Raised(kKinds[k]); }
  void Pressed(int k) { Sketch::Pressed(kKinds[k]); }
  // Goes left to right because of the shared edges: the floor's light left line must cover the
  // wall's dark right line at x 290, and the player's must cover the floor's at x 370.
  void AllRaised() {
    for (int k = 0; k < 3; ++k) Raised(k);
  }
  // the dialog as it opens, before its first pass
  void Opening() {
    Text(270, 200, "What is it?");
    AllRaised();
  }
  // the repair box, the prompt again and the pointer of one event that
  // chooses nothing, from (x0, y0) to (x, y)
  void Event(int x0, int y0, int x, int y) {
    Pointer(x0, y0, 0);
    // One box around all three buttons, 10 pixels larger on every side and without its limits. It
    // tests the new position, and a hit redraws all the buttons, not just the nearest one.
    if (200 < x && x < 460 && 210 < y && y < 280) AllRaised();
    Text(270, 200, "What is it??");
  }
};

// ---------------------------------------------------------------- pictures and stores

// A picture whose every cell differs from its neighbours.
ObjectImage Painted() {
  ObjectImage picture;
  for (int k = 0; k < kImageCells; ++k) picture[k] = (3 * k + 1) % 16;
  return picture;
}

std::string Lines(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += std::to_string(v) + "\n";
  return text;
}

// The store a save into a missing store leaves: the picture in the kind's
// place, 0 in the two others.
std::string NewStoreWith(int kind, const ObjectImage& picture) {
  std::vector<int> values(576, 0);
  for (int k = 0; k < kImageCells; ++k) values[kind * kImageCells + k] = picture[k];
  return Lines(values);
}

// ---------------------------------------------------------------- running the dialog

ScreenRun RunDialog(const Script& script, int mouse_x = 500, int mouse_y = 400,
                    const ObjectImage& picture = Painted()) {
  return RunScreen(script, [&] {
    StartUp();
    // The first pass draws the pointer without waiting for an event, so the position must be set
    // before the dialog starts. The default (500, 400) is outside the repair box and off the
    // prompt, which keeps the opening pointer away from the tested drawing.
    mouse_setposition(mouse_x, mouse_y);
    return SaveDialog(picture);
  });
}

std::string Tail(const ScreenRun& run, size_t length) {
  // The length check comes first because the subtraction is unsigned: for a log shorter than
  // `length` it would wrap round to a huge position.
  return run.calls.size() < length ? run.calls : run.calls.substr(run.calls.size() - length);
}

std::string ButtonPressCalls(int k) {
  const ButtonPlace& b = kKinds[k];
  std::ostringstream calls;
  calls << "gl_line " << b.x << " " << b.y << " " << b.x2 << " " << b.y << " 1\n"
        << "gl_line " << b.x << " " << b.y << " " << b.x << " " << b.y2 << " 0\n"
        << "gl_line " << b.x2 << " " << b.y2 << " " << b.x2 << " " << b.y << " 9\n"
        << "gl_line " << b.x2 << " " << b.y2 << " " << b.x << " " << b.y2 << " 9\n"
        << "gl_write " << b.textX << " " << b.textY << " " << b.label << "\n";
  return calls.str();
}

const std::string kWayOut = "mouse_close\nvga_setmode 0\n";

// ---------------------------------------------------------------- the prompt and the buttons

TEST(SaveDialogOpening, PromptKindButtonsAndPointerWhereTheMouseIs) {
  const ScreenRun run = RunDialog({Key()}, 500, 400);
  ASSERT_EQ(run.status, 0) << run.error_output;
  DialogSketch expected;
  expected.Opening();
  expected.Pointer(500, 400, 15);
  EXPECT_TRUE(SameScreen(run, expected));

  std::ostringstream calls;
  calls << "gl_clearscreen 0\ngl_write 270 200 What is it?\n";
  for (const ButtonPlace& b : kKinds) {
    calls << "gl_fillbox " << b.x << " " << b.y << " 80 50 1\n"
          << "gl_line " << b.x << " " << b.y << " " << b.x2 << " " << b.y << " 9\n"
          << "gl_line " << b.x << " " << b.y << " " << b.x << " " << b.y2 << " 9\n"
          << "gl_line " << b.x2 << " " << b.y2 << " " << b.x2 << " " << b.y << " 1\n"
          << "gl_line " << b.x2 << " " << b.y2 << " " << b.x << " " << b.y2 << " 1\n"
          << "gl_write " << b.textX << " " << b.textY << " " << b.label << "\n";
  }
  calls << "gl_circle 500 400 3 15\ngl_setpixel 500 400 15\n" << kWayOut;
  EXPECT_EQ(run.CallsFrom("gl_clearscreen"), calls.str());
}

TEST(SaveDialogOpening, PointerDrawnOnEveryPassPromptUnchangedWithoutEvents) {
  // three passes without a mouse event; the third takes the key
  const ScreenRun run = RunDialog({Idle(), Idle(), Idle(), Key()}, 500, 400);
  ASSERT_EQ(run.status, 0);
  size_t draws = 0;
  // Stepping on by one character after each match keeps find from returning the same place for
  // ever.
  for (size_t at = 0; (at = run.calls.find("gl_circle 500 400 3 15\n", at)) != std::string::npos;
       ++at)
    ++draws;
  EXPECT_EQ(draws, 3u);
  EXPECT_EQ(run.calls.find("What is it??"), std::string::npos);
  DialogSketch expected;
  expected.Opening();
  expected.Pointer(500, 400, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

TEST(SaveDialogOpening, FirstEventAddsTheSecondQuestionMark) {
  struct Case {
    int mouse_x, mouse_y;  // where the dialog opens
    Script script;
  } cases[] = {
      {500, 400, {Move(100, 100), Key()}},
      // the pointer stood on the prompt: rewriting it repaints the letters
      {292, 203, {Idle(), Move(100, 100), Key()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opened at (" << c.mouse_x << ", " << c.mouse_y << ")");
    const ScreenRun run = RunDialog(c.script, c.mouse_x, c.mouse_y);
    ASSERT_EQ(run.status, 0);
    DialogSketch expected;
    expected.Opening();
    expected.Pointer(c.mouse_x, c.mouse_y, 15);
    expected.Event(c.mouse_x, c.mouse_y, 100, 100);
    expected.Pointer(100, 100, 15);
    EXPECT_TRUE(SameScreen(run, expected));
    DialogSketch prompt;
    prompt.Text(270, 200, "What is it??");
    // Twelve characters of 8 x 8 pixels make the region 96 x 8.
    EXPECT_REGION(run.pixels(), 270, 200, RegionRows(prompt.data(), 270, 200, 96, 8));
  }
}

// ---------------------------------------------------------------- choosing a kind

TEST(SaveDialogChoosing, ClickAcrossTheSharedEdgesAndOutlines) {
  struct Case {
    // A shared edge belongs to neither button: 289 chooses the wall, 291 the floor and 290
    // nothing. The top and bottom outlines, y 220 and 270, are excluded in the same way.
    int x, y;
    int kind;
  } cases[] = {{289, 240, 0},     {290, 240, kNone}, {291, 240, 1},    {369, 240, 1},
               {370, 240, kNone}, {371, 240, 2},     {211, 221, 0},    {449, 269, 2},
               {210, 240, kNone}, {450, 240, kNone}, {250, 220, kNone}, {250, 270, kNone},
               {330, 220, kNone}, {410, 270, kNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click at (" << c.x << ", " << c.y << ")");
    ScopedTempDir dir;
    const ScreenRun run = RunDialog({Press(c.x, c.y), Key()});
    ASSERT_EQ(run.status, 0) << run.error_output;
    DialogSketch expected;
    expected.Opening();
    // A click that chooses a kind still goes through the ordinary event first, so the repaired
    // buttons and the longer prompt lie under the pressed look.
    expected.Event(500, 400, c.x, c.y);
    if (c.kind == kNone) {
      EXPECT_EQ(run.steps_left, 0) << "the key ended it";
      // Without a save the store isn't even created.
      EXPECT_FALSE(FileExists("objects"));
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(run.calls.find(ButtonPressCalls(k)), std::string::npos) << "no pressed look";
      expected.Pointer(c.x, c.y, 15);
    } else {
      EXPECT_EQ(run.steps_left, 1) << "the save ended it";
      EXPECT_EQ(ReadFileOrDie("objects"), NewStoreWith(c.kind, Painted()));
      EXPECT_EQ(Tail(run, ButtonPressCalls(c.kind).size() + kWayOut.size()),
                ButtonPressCalls(c.kind) + kWayOut);
      expected.Pressed(c.kind);  // and no pointer: the save ends the pass
    }
    EXPECT_TRUE(SameScreen(run, expected));
  }
}

TEST(SaveDialogChoosing, ClickWinsOverAKeyInTheSamePass) {
  ScopedTempDir dir;
  const ScreenRun run = RunDialog({Press(330, 245), Key()});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.steps_left, 1);
  EXPECT_EQ(ReadFileOrDie("objects"), NewStoreWith(1, Painted()));
}

TEST(SaveDialogChoosing, HeldButtonSavesAtTheFirstEventInAnInterior) {
  ScopedTempDir dir;
  const ScreenRun run =
      RunDialog({Press(100, 240), Press(205, 240), Press(290, 230), Press(420, 230), Key()});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.steps_left, 1);
  EXPECT_EQ(ReadFileOrDie("objects"), NewStoreWith(2, Painted()));
}

TEST(SaveDialogChoosing, SavingFloorIntoAWrittenStoreChangesLines193To384Only) {
  ScopedTempDir dir;
  std::vector<int> old_values(576);
  for (int i = 0; i < 576; ++i) old_values[i] = (7 * i + 3) % 16;
  WriteFileOrDie("objects", Lines(old_values));
  ObjectImage edited;
  // Each new value differs from the old one in its place, so a line that was not replaced would
  // show.
  for (int k = 0; k < kImageCells; ++k) edited[k] = (old_values[192 + k] + 1) % 16;

  // The script needs no key, because a successful save ends the dialog by itself.
  const ScreenRun run = RunDialog({Press(330, 245)}, 500, 400, edited);
  ASSERT_EQ(run.status, 0) << run.error_output;
  std::vector<int> expected = old_values;
  for (int k = 0; k < kImageCells; ++k) expected[192 + k] = edited[k];  // lines 193 to 384
  EXPECT_EQ(ReadFileOrDie("objects"), Lines(expected));
}

// ---------------------------------------------------------------- repairs

// The wall button's top edge under a pointer erased at (250, 218).
const std::vector<std::string> kEdgeClean = {"0000000", "9999999", "1111111"};
// The pointer's shape covers y 215 to 221. Its row at y 219 is black on black; the row at y 220,
// ".X...X.", turns "9999999" into "9099909"; the last, "..XXX..", turns "1111111" into "1100011".
const std::vector<std::string> kEdgeMarked = {"0000000", "9099909", "1100011"};

TEST(SaveDialogRepairs, ErasedPointerMarksStayOutsideTheRepairBox) {
  // The idle pass draws the pointer over the wall's top edge; without it there would be nothing to
  // see beneath the erase. The move to y 150 leaves the repair box, so the marks stay.
  const ScreenRun run = RunDialog({Idle(), Move(250, 150), Key()}, 250, 218);
  ASSERT_EQ(run.status, 0);
  EXPECT_REGION(run.pixels(), 247, 219, kEdgeMarked);
  DialogSketch expected;
  expected.Opening();
  expected.Pointer(250, 218, 15);
  expected.Event(250, 218, 250, 150);
  expected.Pointer(250, 150, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

TEST(SaveDialogRepairs, ClickInTheRepairBoxOutsideEveryButtonRepairsAndChoosesNothing) {
  ScopedTempDir dir;
  const ScreenRun run = RunDialog({Idle(), Press(205, 240), Key()}, 250, 218);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.steps_left, 0);
  EXPECT_FALSE(FileExists("objects"));
  EXPECT_REGION(run.pixels(), 247, 219, kEdgeClean);
  DialogSketch expected;
  expected.Opening();
  expected.Pointer(250, 218, 15);
  expected.Event(250, 218, 205, 240);
  expected.Pointer(205, 240, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

TEST(SaveDialogRepairs, RepairBoxEdges) {
  struct Case {
    int x, y;
    bool repaired;
  } cases[] = {{201, 240, true},  {200, 240, false}, {459, 240, true},  {460, 240, false},
               {330, 211, true},  {330, 210, false}, {330, 279, true},  {330, 280, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "new position (" << c.x << ", " << c.y << ")");
    // The old position (250, 218) is the same in every case and lies inside the box, yet only the
    // new position decides. Moves are used instead of presses so that no case can choose a kind.
    const ScreenRun run = RunDialog({Idle(), Move(c.x, c.y), Key()}, 250, 218);
    EXPECT_REGION(run.pixels(), 247, 219, c.repaired ? kEdgeClean : kEdgeMarked);
  }
}

// ---------------------------------------------------------------- from the editor, and the ways out

TEST(SaveDialogFromEditor, SecondWaitingKeyEndsWithoutSavingPointerWhereTheMouseIs) {
  ScopedTempDir dir;
  const std::string old_store = NewStoreWith(0, Painted());
  WriteFileOrDie("objects", old_store);
  // The editor takes the move and the first key, which leads to this dialog, and the second key
  // ends the dialog. As no mouse event reaches it, the prompt keeps its single question mark while
  // the pointer stands where the editor's move left it.
  const ScreenRun run = RunFlowFrom({Move(400, 400), Key(), Key()}, [] {
    StartUp();
    return Making(0);
  });
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(run.steps_left, 0);
  EXPECT_EQ(ReadFileOrDie("objects"), old_store);
  DialogSketch expected;
  expected.Opening();
  expected.Pointer(400, 400, 15);
  EXPECT_TRUE(SameScreen(run, expected));
}

TEST(SaveDialogWaysOut, MouseClosedThenTextModeThenStatus0) {
  for (const Script& script : {Script{Key()}, Script{Idle(), Move(10, 10), Key()},
                               Script{Press(250, 240)}}) {
    ScopedTempDir dir;
    const ScreenRun run = RunDialog(script);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.mouse_closed);
    EXPECT_TRUE(run.text_mode);
    EXPECT_EQ(Tail(run, kWayOut.size()), kWayOut);
    // a key leaves without saving and says where the picture is kept
    const bool saved = script.back().kind == headless::Step::kMouse;
    EXPECT_EQ(StampsNamed(run.error_output),
              saved ? "" : "objedit: the picture was not saved; it is kept in the history: "
                           "objtool restore STAMP --kind KIND puts it back\n");
  }
}

TEST(SaveDialogWaysOut, FailedSaveSaysWhyEndsWithStatus1AndKeepsTheOldStore) {
  const std::string old_store = NewStoreWith(2, Painted());
  struct Case {
    const char* what;
    bool store_is_folder;
    rlim_t file_size_limit;  // 0: none
  } cases[] = {
      {"the store is a folder", true, 0},
      {"the new store cannot be written in full", false, 1000},
  };
  const std::string prefix = "objedit: could not save the picture: objects: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    if (c.store_is_folder)
      ASSERT_EQ(mkdir("objects", 0755), 0);
    else
      WriteFileOrDie("objects", old_store);
    const ObjectImage edited = Painted();
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const ScreenRun run = RunScreen({Press(250, 240)}, [&] {
      if (c.file_size_limit) {
        // writes past the limit fail with EFBIG instead of killing the process
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. Keeping the hard limit at its old value lets the test
        // raise the soft one again afterwards without privileges.
        const rlimit limit{c.file_size_limit, unlimited.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      StartUp();
      mouse_setposition(500, 400);
      return SaveDialog(edited);
    });
    // the test goes on in this process
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.mouse_closed);
    EXPECT_TRUE(run.text_mode);
    // The pressed look is drawn before the outcome of the save is known, so a failure shows it
    // too.
    EXPECT_EQ(Tail(run, ButtonPressCalls(0).size() + kWayOut.size()),
              ButtonPressCalls(0) + kWayOut);
    // one line: the prefix, a reason, a newline
    ASSERT_GT(run.error_output.size(), prefix.size() + 1) << run.error_output;
    EXPECT_EQ(run.error_output.substr(0, prefix.size()), prefix) << run.error_output;
    // The first newline has to be the last character, which proves there is exactly one line.
    EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << run.error_output;
    if (c.store_is_folder) {
      struct stat st;
      ASSERT_EQ(stat("objects", &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    } else {
      // The old bytes survive a write that stopped partway, so a failed save must not have cut the
      // existing store short.
      EXPECT_EQ(ReadFileOrDie("objects"), old_store);
    }
  }
}

}  // namespace
