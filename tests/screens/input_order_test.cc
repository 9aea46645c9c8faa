// Input that arrives all at once, as when objedit falls behind the hand (a
// busy machine, a stall): a stroke's events, the key pressed after it and
// what followed are all waiting before the editor's next pass. The editor
// handles every event of the stroke before the key, and the save dialog
// that the key opens sees only the events that came after the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;
using Script = std::vector<headless::Step>;

constexpr int kRed = 4;

// "New Object", then "red" picked and the button let go.
const Script kNewObjectInRed = {Press(300, 152), Move(320, 240), Press(360, 10), Move(360, 10)};

// A drag along row 0 through the middle of all 16 cells, ended with the
// button let go over the last one or still held.
Script StrokeAlongRowZero(bool let_go) {
  Script stroke;
  for (int c = 0; c < 16; ++c) stroke.push_back(Press(282 + 5 * c, 290));
  if (let_go) stroke.push_back(Move(282 + 5 * 15, 290));
  return stroke;
}

// The new picture with all of row 0 red.
ObjectImage RowZeroRed() {
  ObjectImage picture{};
  for (int c = 0; c < 16; ++c) picture[CellIndex(c, 0)] = kRed;
  return picture;
}

// How many mouse events the save dialog handled: it writes its prompt again
// at each one.
int SaveDialogEvents(const ScreenRun& run) {
  const std::string write = "gl_write 270 200 What is it??\n";
  int count = 0;
  for (size_t at = run.calls.find(write); at != std::string::npos;
       at = run.calls.find(write, at + 1))
    ++count;
  return count;
}

TEST(InputOrder, AStrokeAndTheKeyAfterItArrivingTogetherAreTakenInTheirOrder) {
  struct Case {
    const char* name;
    bool let_go;          // the stroke ended before the key
    Script after_stroke;  // the key and what came after it, or before it
    int dialog_events;    // the events the save dialog may see
    bool saved_as_wall;   // else the store stays as it was
  };
  const Case cases[] = {
      {"let go, a key, then a press on wall", true, {Key(), Press(250, 245)}, 1, true},
      // the button held through the key and moved onto wall is a press in
      // the dialog: it happens after the key
      {"still held at the key, then moved onto wall", false, {Key(), Press(250, 245)}, 1, true},
      // the drag over the place of the dialog's floor button came before
      // the key: the editor takes it, and the dialog saves nothing
      {"a drag through the floor button's place, held at the key, then a second key",
       true,
       {Press(330, 245), Press(331, 246), Key(), Key()},
       0,
       false},
      {"a drag onto the wall button's place let go, then two keys",
       true,
       {Press(250, 245), Move(250, 245), Key(), Key()},
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string before = StoreText(DistinctPictures());
    WriteFileOrDie(kStoreName, before);
    Script script = kNewObjectInRed;
    const Script stroke = StrokeAlongRowZero(c.let_go);
    script.insert(script.end(), stroke.begin(), stroke.end());
    script.insert(script.end(), c.after_stroke.begin(), c.after_stroke.end());

    const ScreenRun run = RunProgram(script);
    ASSERT_FALSE(run.ran_out) << run.error_output;
    EXPECT_EQ(run.steps_left, 0);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(SaveDialogEvents(run), c.dialog_events);
    if (c.saved_as_wall) {
      StorePictures expected = DistinctPictures();
      expected[0] = RowZeroRed();
      EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected)) << "every cell of the stroke";
      EXPECT_EQ(run.error_output, "");
    } else {
      EXPECT_EQ(ReadFileOrDie(kStoreName), before) << "nothing saved without a press in the dialog";
      EXPECT_EQ(run.error_output.rfind("objedit: the picture was not saved; it is kept in the "
                                       "history",
                                       0),
                0u)
          << run.error_output;
    }
  }
}

}  // namespace
