// A long session through all four screens, followed pass by pass: after
// every pass and at every present, the screen the core drew must equal the
// one the slow reference draws from the same calls, each present
// must show exactly the bounds of what changed since the one before, and a
// window may wait exactly where nothing changed and everything is shown.
// So the fast primitives change no pixel, no drawing order's effect and no
// present of any frame the screens really draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/call_log.h"
#include "display/vga.h"
#include "headless/headless.h"
#include "screens/flow.h"
#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/reference_screen.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;
using headless::Step;

// The same pseudo-random positions on every run.
class Walk {
 public:
  int Below(int n) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
  }
  // A position in the rectangle x..x2, y..y2 (both included) that is also
  // on the screen.
  Step MoveIn(int x, int y, int x2, int y2) { return Move(Between(x, x2), Between(y, y2)); }
  Step PressIn(int x, int y, int x2, int y2) { return Press(Between(x, x2), Between(y, y2)); }

 private:
  int Between(int a, int b) { return a + Below(b - a + 1); }
  uint32_t state_ = 12345;
};

void Add(std::vector<Step>* script, const std::vector<Step>& steps) {
  script->insert(script->end(), steps.begin(), steps.end());
}

// The screen's corners and edges, where the pointer's circle is clipped.
const std::vector<Step> kCorners = {Move(0, 0),     Move(639, 0),   Move(0, 479), Move(639, 479),
                                    Move(2, 2),     Move(637, 477), Move(320, 0), Move(320, 479),
                                    Move(0, 240),   Move(639, 240), Move(1, 478), Move(638, 1)};

// Moves over the menu, mostly about its texts and banner, and presses
// outside its hot boxes.
void MenuMoves(Walk& walk, int events, std::vector<Step>* script) {
  Add(script, kCorners);
  for (int i = 0; i < events; ++i) {
    switch (walk.Below(4)) {
      case 0: script->push_back(walk.MoveIn(0, 0, 639, 479)); break;
      case 1: script->push_back(walk.MoveIn(0, 0, 90, 20)); break;
      default: script->push_back(walk.MoveIn(240, 140, 360, 230)); break;
    }
  }
  Add(script, {Press(100, 100), Move(100, 100), Press(600, 400), Move(600, 400)});
}

// Moves over the palette (its rows that redraw every button too), strokes
// over the canvas and picks of colours.
void EditorEvents(Walk& walk, int events, std::vector<Step>* script) {
  Add(script, kCorners);
  for (int i = 0; i < events;) {
    switch (walk.Below(6)) {
      case 0:
        script->push_back(walk.MoveIn(0, 0, 639, 479));
        ++i;
        break;
      case 1:
        script->push_back(walk.MoveIn(0, 0, 639, 115));
        ++i;
        break;
      case 2: {
        const int rows[] = {51, 52, 110};
        script->push_back(Move(walk.Below(640), rows[walk.Below(3)]));
        ++i;
        break;
      }
      case 3: {  // a colour picked: pressed on its button, then released
        const int index = walk.Below(16);
        const int x = 80 * (index % 8) + 40, y = index < 8 ? 25 : 77;
        Add(script, {Move(x, y), Press(x, y), Move(x, y)});
        i += 3;
        break;
      }
      case 4: {  // a stroke across the canvas and a little beyond
        for (int n = walk.Below(30) + 5; n > 0; --n, ++i)
          script->push_back(walk.PressIn(265, 275, 375, 360));
        script->push_back(walk.MoveIn(265, 275, 375, 360));
        ++i;
        break;
      }
      default:
        script->push_back(walk.MoveIn(265, 275, 375, 360));
        ++i;
        break;
    }
  }
}

// Moves over the save dialog's prompt and buttons; presses off the buttons.
void SaveDialogMoves(Walk& walk, int events, std::vector<Step>* script) {
  Add(script, kCorners);
  for (int i = 0; i < events; ++i) {
    switch (walk.Below(3)) {
      case 0: script->push_back(walk.MoveIn(0, 0, 639, 479)); break;
      case 1: script->push_back(walk.MoveIn(255, 190, 380, 212)); break;
      default: script->push_back(walk.MoveIn(195, 205, 465, 285)); break;
    }
  }
  Add(script, {Press(100, 100), Move(100, 100)});
}

// Moves over the open dialog's previews and buttons; presses off the buttons.
void OpenDialogMoves(Walk& walk, int events, std::vector<Step>* script) {
  Add(script, kCorners);
  for (int i = 0; i < events; ++i) {
    switch (walk.Below(3)) {
      case 0: script->push_back(walk.MoveIn(0, 0, 639, 479)); break;
      case 1: script->push_back(walk.MoveIn(145, 275, 570, 370)); break;
      default: script->push_back(walk.MoveIn(145, 205, 570, 285)); break;
    }
  }
  Add(script, {Press(50, 50), Move(50, 50)});
}

// Follows every pass against the reference, and keeps the first mismatch.
class FrameChecker {
 public:
  FrameChecker() : reference_(ScreenPixels()) {
    SetCallLog(&calls_);
    headless::WatchPasses({[this](bool may_wait) { Poll(may_wait); },
                           [this](const backend::ScreenRect& changed) { Present(changed); }});
  }
  FrameChecker(const FrameChecker&) = delete;
  FrameChecker& operator=(const FrameChecker&) = delete;
  ~FrameChecker() {
    headless::WatchPasses({});
    SetCallLog(nullptr);
  }

  // The screen left at the end, once the last calls are replayed.
  void Finish() {
    CatchUp();
    Expect(FirstDifference(ScreenPixels(), reference_.pixels()).empty(),
           "the last screen differs at " + FirstDifference(ScreenPixels(), reference_.pixels()));
  }

  const std::string& first_mismatch() const { return first_mismatch_; }
  int polls() const { return polls_; }
  int presents() const { return presents_; }

 private:
  // every call made since the last check, drawn by the reference
  void CatchUp() {
    size_t end;
    while ((end = calls_.find('\n', replayed_)) != std::string::npos) {
      const std::string line = calls_.substr(replayed_, end - replayed_);
      Expect(reference_.Replay(line), "a call the reference does not know: " + line);
      replayed_ = end + 1;
    }
  }

  void Poll(bool may_wait) {
    ++polls_;
    CatchUp();
    const std::string differs = FirstDifference(ScreenPixels(), reference_.pixels());
    Expect(differs.empty(), "the screen differs at " + differs);
    const bool changed = reference_.TakePassChanged();
    Expect(may_wait == (!changed && reference_.ChangedBounds().w == 0),
           std::string("a window ") + (may_wait ? "may" : "may not") + " wait");
  }

  void Present(const backend::ScreenRect& changed) {
    ++presents_;
    CatchUp();
    const std::string differs = FirstDifference(ScreenPixels(), reference_.pixels());
    Expect(differs.empty(), "the presented screen differs at " + differs);
    Expect(DescribeRect(changed) == DescribeRect(reference_.ChangedBounds()),
           "presented " + DescribeRect(changed) + " for changes in " +
               DescribeRect(reference_.ChangedBounds()));
    reference_.ForgetChanges();
  }

  void Expect(bool holds, const std::string& what) {
    if (holds || !first_mismatch_.empty()) return;
    first_mismatch_ = "at poll " + std::to_string(polls_) + ", present " +
                      std::to_string(presents_) + ": " + what;
  }

  std::string calls_;
  size_t replayed_ = 0;
  ReferenceScreen reference_;
  std::string first_mismatch_;
  int polls_ = 0;
  int presents_ = 0;
};

struct Session {
  const char* name;
  std::vector<Step> script;
};

TEST(EveryFrame, ALongSessionThroughAllFourScreensDrawsWhatTheReferenceDraws) {
  ScopedTempDir dir;
  WriteFileOrDie(kStoreName, StoreText(DistinctPictures()));
  Walk walk;

  // the menu, a new picture painted in the editor, saved as a wall
  Session made{"new object, saved", {}};
  MenuMoves(walk, 600, &made.script);
  made.script.push_back(Press(300, 152));  // "New Object"
  EditorEvents(walk, 1500, &made.script);
  made.script.push_back(Key());  // to the save dialog
  SaveDialogMoves(walk, 500, &made.script);
  made.script.push_back(Press(250, 245));  // "wall"

  // the menu, the open dialog, the floor painted, left without saving
  Session opened{"floor opened, left", {}};
  MenuMoves(walk, 100, &opened.script);
  opened.script.push_back(Press(300, 183));  // "Open Object"
  OpenDialogMoves(walk, 600, &opened.script);
  opened.script.push_back(Press(320, 245));  // "floor"
  EditorEvents(walk, 400, &opened.script);
  opened.script.push_back(Key());
  SaveDialogMoves(walk, 100, &opened.script);
  opened.script.push_back(Key());  // leaves without saving

  for (Session* session : {&made, &opened}) {
    SCOPED_TRACE(session->name);
    int events = 0;
    for (const Step& step : session->script) events += step.kind == Step::kMouse;
    FrameChecker checker;
    headless::SetScript(session->script);
    const Ending ending = RunFlow(kStoreName);
    checker.Finish();
    EXPECT_EQ(checker.first_mismatch(), "");
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(headless::ScriptRanOut());
    EXPECT_EQ(headless::StepsLeft(), 0);
    // every event made a pass that was checked, and a burst's changes were
    // shown now and then
    EXPECT_GE(checker.polls(), events);
    EXPECT_GT(checker.presents(), events / 10);
  }
}

}  // namespace
