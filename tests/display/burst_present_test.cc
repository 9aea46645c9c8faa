// When the core shows a pass's changes: at once when no more input waits,
// held back while a burst of input waits (so the window catches up in few
// presents), but never longer than 8 ms of the backend's clock. The
// headless clock moves one millisecond per script step, so the counts here
// are the same on any machine. Every event is still one whole pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/headless.h"
#include "display/pointer.h"
#include "display/vga.h"
#include "support/graphics_screen.h"
#include "support/region.h"

namespace {

class BurstPresent : public GraphicsScreenTest {
 protected:
  void SetUp() override {
    headless::SetScript({headless::Idle()});
    GraphicsScreenTest::SetUp();
    mouse_update();  // the mode set's present
    pointer_ = {-10, -10};
  }

  // A screen's loop over the script until a poll finds no mouse event:
  // each event erases the pointer, leaves a trail pixel that no later
  // pass repairs, and draws the pointer again. Returns the passes after
  // which a present happened (pass 1 is the first event's).
  std::vector<int> RunEvents() {
    std::vector<int> presented_after;
    int pass = 0;
    for (;;) {
      const int before = headless::PresentCount();
      const bool event = mouse_update();
      if (headless::PresentCount() != before) presented_after.push_back(pass);
      if (!event) return presented_after;
      ++pass;
      DrawPointer(pointer_.x, pointer_.y, kEraseColour);
      pointer_ = {mouse_getx(), mouse_gety()};
      gl_setpixel(pointer_.x, pointer_.y + 20, 4);  // every event's own drawing
      DrawPointer(pointer_.x, pointer_.y, kPointerColour);
    }
  }

  static std::vector<headless::Step> Moves(int count) {
    std::vector<headless::Step> steps;
    for (int i = 0; i < count; ++i) steps.push_back(headless::Move(20 + i % 600, 100 + i / 600));
    return steps;
  }

  RememberedPosition pointer_;
};

TEST_F(BurstPresent, SingleEventIsShownRightAfterItsPass) {
  headless::SetScript({headless::Move(300, 240), headless::Idle()});
  EXPECT_EQ(RunEvents(), std::vector<int>{1});
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(BurstPresent, EventsWithPausesBetweenAreEachShown) {
  headless::SetScript({headless::Move(300, 240), headless::Idle(), headless::Move(310, 240),
                       headless::Idle(), headless::Press(320, 240), headless::Idle()});
  EXPECT_EQ(RunEvents(), std::vector<int>{1});
  EXPECT_EQ(RunEvents(), std::vector<int>{1});
  EXPECT_EQ(RunEvents(), std::vector<int>{1});
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(BurstPresent, BurstIsShownInFewerPresentsEndingWithTheLastPass) {
  constexpr int kEvents = 3000;
  std::vector<headless::Step> script = Moves(kEvents);
  script.push_back(headless::Idle());
  headless::SetScript(script);
  const std::vector<int> presented_after = RunEvents();
  ASSERT_FALSE(presented_after.empty());
  EXPECT_LT(presented_after.size(), static_cast<size_t>(kEvents) / 5);
  EXPECT_EQ(presented_after.back(), kEvents) << "the last pass is shown once the queue is empty";
  EXPECT_TRUE(WindowShowsTheScreen());
  // no event's drawing was lost: every trail pixel is on the screen
  for (const headless::Step& step : Moves(kEvents))
    ASSERT_EQ(gl_getpixel(step.x, step.y + 20), 4) << "trail of the event at " << step.x << ","
                                                   << step.y;
}

TEST_F(BurstPresent, FloodStillShowsMotionEveryEightMilliseconds) {
  // one script step is 1 ms: a change held back is shown 8 steps later
  headless::SetScript([] {
    std::vector<headless::Step> script = Moves(100);
    script.push_back(headless::Idle());
    return script;
  }());
  const std::vector<int> presented_after = RunEvents();
  ASSERT_GE(presented_after.size(), 2u);
  int previous = 0;
  for (int pass : presented_after) {
    EXPECT_LE(pass - previous, 9) << "a change waited longer than 8 ms";
    previous = pass;
  }
  EXPECT_LT(presented_after.size(), 100u / 5);
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(BurstPresent, WaitingKeyHoldsBackTooAndNoWaitWhileChangesAreUnshown) {
  headless::SetScript({headless::Move(300, 240), headless::Key(), headless::Idle()});
  EXPECT_EQ(RunEvents(), std::vector<int>{});  // the key waits: held back
  EXPECT_FALSE(headless::LastPollMayWait());
  EXPECT_NE(vga_getkey(), 0);
  ShowScreenNow();
  EXPECT_TRUE(WindowShowsTheScreen());
}

TEST_F(BurstPresent, ShowScreenNowShowsWhatIsDrawnWithoutAPoll) {
  const int before = headless::PresentCount();
  gl_fillbox(210, 220, 80, 50, 1);
  ShowScreenNow();
  EXPECT_EQ(headless::PresentCount(), before + 1);
  EXPECT_TRUE(WindowShowsTheScreen());
  ShowScreenNow();  // nothing new: nothing to show
  EXPECT_EQ(headless::PresentCount(), before + 1);
}

}  // namespace
