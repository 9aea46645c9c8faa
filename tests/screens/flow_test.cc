// Whole runs of the program over the headless backend, from the main menu
// to the saved store, as a user clicks through them.
#include <gtest/gtest.h>

#include <string>

#include "store/store.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;

// Centre of the interior of canvas cell (c, r).
headless::Step PaintCell(int c, int r) { return Press(282 + 5 * c, 290 + 5 * r); }

StorePictures DistinctPictures() {
  StorePictures pictures;
  for (int k = 0; k < kImageCells; ++k) {
    pictures[0][k] = k % 16;
    pictures[1][k] = (k / 12) % 16;
    pictures[2][k] = (k * 7) % 16;
  }
  return pictures;
}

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
  EXPECT_EQ(run.error_output, "objedit: cannot open a window: no display here\n");
  EXPECT_EQ(run.calls, "vga_init\nvga_setmode 10\nmouse_close\nvga_setmode 0\n");
  EXPECT_EQ(run.steps_left, 1) << "no input was taken";
  EXPECT_FALSE(FileExists(kStoreName));
}

TEST(Flow, AScreenLostWhileShownEndsWithStatus1AndWhy) {
  ScopedTempDir dir;
  const ScreenRun run = RunProgram({Press(300, 152), PaintCell(0, 0)});
  EXPECT_TRUE(run.ran_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_output, "objedit: headless: the input script ran out after 2 steps\n");
  EXPECT_EQ(run.CallsFrom("mouse_close"), "mouse_close\nvga_setmode 0\n");
  EXPECT_TRUE(run.text_mode);
  EXPECT_FALSE(FileExists(kStoreName)) << "nothing is saved";
}

}  // namespace
