// Whole runs of the program over the headless backend, from the main menu
// to the saved store, as a user clicks through them.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "display/stop_signals.h"
#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/screen_run.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;

// Centre of the interior of canvas cell (c, r).
headless::Step PaintCell(int c, int r) { return Press(282 + 5 * c, 290 + 5 * r); }

TEST(Flow, NewObjectPaintedRedAndSavedAsWall) {
  ScopedTempDir dir;
  const ScreenRun run = RunProgram({
      Press(300, 152),              // "New Object"
      Move(360, 10), Press(360, 10),  // pick "red"
      Move(360, 10),                // release
      PaintCell(1, 0), Move(282 + 5, 290),  // paint column 1, row 0
      Key(),                        // to the save dialog
      Press(250, 245),              // "wall"
  });
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(run.steps_left, 0);
  std::string expected;
  for (int line = 1; line <= 576; ++line) expected += line == 13 ? "4\n" : "0\n";
  EXPECT_EQ(ReadFileOrDie(kStoreName), expected);
  EXPECT_EQ(expected.size(), 1152u);
}

TEST(Flow, OpenFloorPaintAndSaveAsPlayerKeepsTheOthers) {
  ScopedTempDir dir;
  const StorePictures stored = DistinctPictures();
  WriteFileOrDie(kStoreName, StoreText(stored));
  const ScreenRun run = RunProgram({
      Press(300, 183),                // "Open Object"
      Move(320, 200), Press(320, 245),  // "floor"
      Move(320, 200),                 // release, over bare background
      Press(580, 60),                 // pick "white"
      PaintCell(15, 11),              // paint the last cell
      Key(),                          // to the save dialog
      Press(410, 245),                // "player"
  });
  ASSERT_EQ(run.status, 0) << run.error_output;
  StorePictures expected = stored;
  expected[2] = stored[1];
  expected[2][CellIndex(15, 11)] = 15;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

TEST(Flow, KeyInTheSaveDialogLeavesTheStoreAsItWas) {
  ScopedTempDir dir;
  const std::string before = StoreText(DistinctPictures());
  WriteFileOrDie(kStoreName, before);
  const ScreenRun run = RunProgram({Press(300, 152), PaintCell(0, 0), Key(), Key()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.text_mode);
  EXPECT_EQ(ReadFileOrDie(kStoreName), before);
}

// The ends that are not the user's choice: a screen that cannot be shown
// at all, and one lost while shown. Both take the one way out, status 1
// and one line that says why.
TEST(Flow, AScreenThatCannotOpenEndsWithStatus1AndItsReason) {
  ScopedTempDir dir;
  headless::RefuseNextOpen("no display here");
  const ScreenRun run = RunProgram({Key()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(StampsNamed(run.error_output), "objedit: cannot open a window: no display here\n");
  EXPECT_EQ(run.calls, "vga_init\nvga_setmode 10\nmouse_close\nvga_setmode 0\n");
  EXPECT_EQ(run.steps_left, 1) << "no input was taken";
  EXPECT_FALSE(FileExists(kStoreName));
}

// A picture that was changed stays in the history, and the line says how
// to get it back, as at every other end without a save.
TEST(Flow, AScreenLostWhileShownEndsWithStatus1AndWhy) {
  const std::string lost = "objedit: headless: the input script ran out after ";
  const std::string kept = "; the picture was not saved; it is kept in the history: objtool "
                           "restore STAMP --kind KIND puts it back\n";
  struct Case {
    const char* where;
    std::vector<headless::Step> script;
    std::string line;
  };
  const Case cases[] = {
      {"in the main menu", {Move(10, 10)}, lost + "1 steps\n"},
      {"in the editor, the picture changed", {Press(300, 152), PaintCell(0, 0)},
       lost + "2 steps" + kept},
      {"in the editor, the picture as it started", {Press(300, 152), Move(200, 200)},
       lost + "2 steps\n"},
      {"in the save dialog", {Press(300, 152), PaintCell(0, 0), Key(), Move(200, 200)},
       lost + "4 steps" + kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ScopedTempDir dir;
    const ScreenRun run = RunProgram(c.script);
    EXPECT_TRUE(run.ran_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(StampsNamed(run.error_output), c.line);
    EXPECT_EQ(run.CallsFrom("mouse_close"), "mouse_close\nvga_setmode 0\n");
    EXPECT_TRUE(run.text_mode);
    EXPECT_FALSE(FileExists(kStoreName)) << "nothing is saved";
  }
}

// ---------------------------------------------------------------- a store given by name

// The menu's two ways to a saved picture on a store other than ./objects:
// what the open dialog and the editor read and what the save writes is
// that store, and ./objects is never made.
TEST(FlowOnANamedStore, ReadsAndSavesThatStoreOnly) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("shelf", 0755), 0);
  for (const std::string& store : {std::string("shelf/objects"), dir.File("shelf/game"),
                                   std::string("new store")}) {
    SCOPED_TRACE(store);
    const StorePictures stored = DistinctPictures();
    WriteFileOrDie(store, StoreText(stored));
    const ScreenRun opened = RunProgram(
        {
            Press(300, 183),                  // "Open Object"
            Move(320, 200), Press(320, 245),  // "floor"
            Move(320, 200),                   // release
            Press(580, 60),                   // pick "white"
            PaintCell(15, 11),                // paint the last cell
            Key(),                            // to the save dialog
            Press(410, 245),                  // "player"
        },
        store);
    ASSERT_EQ(opened.status, 0) << opened.error_output;
    StorePictures expected = stored;
    expected[2] = stored[1];
    expected[2][CellIndex(15, 11)] = 15;
    EXPECT_EQ(ReadFileOrDie(store), StoreText(expected));

    const ScreenRun made = RunProgram(
        {Press(300, 152), Move(360, 10), Press(360, 10), Move(360, 10), PaintCell(1, 0), Key(),
         Press(250, 245)},
        store);
    ASSERT_EQ(made.status, 0) << made.error_output;
    expected[0] = ObjectImage{};
    expected[0][CellIndex(1, 0)] = 4;
    EXPECT_EQ(ReadFileOrDie(store), StoreText(expected));
    EXPECT_FALSE(FileExists(kStoreName));
  }
}

// ---------------------------------------------------------------- started from the desktop

// Started the desktop way, what objedit says on ending is also shown in a
// box once the screen is given back (an error for a failure, a warning
// otherwise); from a terminal, no box. A clean end shows none either way.
TEST(FlowFromTheDesktop, TheEndingsLinesAreShownInABoxAfterTheScreen) {
  const std::vector<headless::Step> failed_save = {Press(300, 152), PaintCell(0, 0), Key(),
                                                   Press(250, 245)};
  const std::vector<headless::Step> saved = failed_save;
  const std::vector<headless::Step> left_by_key = {Press(300, 152), PaintCell(0, 0), Key(), Key()};
  struct Case {
    const char* what;
    std::vector<headless::Step> script;
    bool store_is_folder;
    bool refuse_open;
    int status;
    bool boxed;  // shown in a box when started the desktop way
  } cases[] = {
      {"failed save", failed_save, true, false, 1, true},
      {"no display", {Key()}, false, true, 1, true},
      {"left by a key, the picture kept", left_by_key, false, false, 0, true},
      {"saved", saved, false, false, 0, false},
  };
  for (const Case& c : cases) {
    for (const bool desktop : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (desktop ? ", from the desktop" : ", from a terminal"));
      ScopedTempDir dir;
      if (c.store_is_folder) {
        ASSERT_EQ(mkdir(kStoreName, 0755), 0);
      }
      if (c.refuse_open) headless::RefuseNextOpen("no display here");
      const ScreenRun run = RunProgram(c.script, kStoreName, desktop);
      EXPECT_EQ(run.status, c.status) << run.error_output;
      EXPECT_TRUE(run.text_mode);
      EXPECT_EQ(run.error_output.empty(), !c.boxed) << run.error_output;
      if (!desktop || !c.boxed) {
        EXPECT_TRUE(run.boxes.empty());
        continue;
      }
      ASSERT_EQ(run.boxes.size(), 1u);
      // the line on standard error, less its newline, and nothing else
      EXPECT_EQ(run.boxes[0].text + "\n", run.error_output);
      EXPECT_EQ(run.boxes[0].error, c.status != 0);
      EXPECT_FALSE(run.boxes[0].over_the_screen);
    }
  }
}

// A stop signal ends the box at once with 128 + the signal (the line is on
// standard error already); after a signal that ended the screens (a
// logout) no box waits at all.
TEST(FlowFromTheDesktop, AStopSignalEndsTheBoxOrLeavesItOut) {
  CatchStopSignals();
  const std::vector<headless::Step> failed_save = {Press(300, 152), PaintCell(0, 0), Key(),
                                                   Press(250, 245)};
  const std::string failed_line =
      "objedit: could not save the picture: objects: is a directory; it is kept in the "
      "history: objtool restore STAMP\n";
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    const std::string name = StopSignalName(signal);
    struct Case {
      const char* what;
      std::vector<headless::Step> script;
      std::string line;
      size_t boxes;
    } cases[] = {
        {"while the box is up", failed_save, failed_line, 1},
        {"in the main menu", {}, "objedit: ended by " + name + "\n", 0},
    };
    for (Case& c : cases) {
      SCOPED_TRACE(name + " " + c.what);
      ScopedTempDir dir;
      ASSERT_EQ(mkdir(kStoreName, 0755), 0);
      ForgetStopSignal();
      c.script.push_back(headless::Signal(signal));
      const ScreenRun run = RunProgram(c.script, kStoreName, true);
      EXPECT_EQ(run.status, 128 + signal);
      EXPECT_EQ(StampsNamed(run.error_output), c.line);
      EXPECT_EQ(run.boxes.size(), c.boxes);
      EXPECT_EQ(run.steps_left, 0);
    }
  }
  ForgetStopSignal();
}

}  // namespace
