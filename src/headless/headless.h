// The headless backend's script: the mouse events, keys and idle passes
// that the polling loops will see, one step taken per poll. It is one
// queue in order, as a window's input is: a key is taken only once every
// step before it was, and no mouse event is taken past a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/backend.h"

namespace headless {

struct Step {
  enum Kind { kMouse, kKey, kIdle, kSignal } kind;
  int x = 0;
  int y = 0;
  bool button = false;
  int key = 0;  // kKey: the key; kSignal: the signal
};

// A mouse event at (x, y) with no button down, and with one held down.
Step Move(int x, int y);
Step Press(int x, int y);
// A key press; any non-zero code.
Step Key(int code = 'k');
// A pass in which neither the mouse nor the keyboard has anything.
Step Idle();
// A pass in which the process raises `signal` to itself, as a signal sent
// while a window waits for input; taken by the desktop's message box when
// it is the next step as the box is shown, as a signal sent while the box
// is up.
Step Signal(int signal);

// The backend's clock runs by the script: each step taken is this much
// later than the one before, so what a burst of input shows is the same on
// any machine.
constexpr int64_t kStepMicroseconds = 1000;

// Replaces what is left of the script.
void SetScript(std::vector<Step> steps);
// Steps not yet taken.
int StepsLeft();

// When a loop polls past the end of the script, or polls many times in a
// row without taking the key in front of it, the backend reports the screen
// lost (backend::ReportFailure, "headless: ..."), so that the screen ends
// and a test never hangs. Whether that happened since SetScript:
bool ScriptRanOut();

// For a test that follows every pass: `on_poll` runs at each poll for a
// mouse event, before a step is taken, with whether a window could wait
// there; `on_present` at each present, with its rectangle, before the
// window copies it. Empty functions (the default) watch nothing.
struct PassWatcher {
  std::function<void(bool may_wait)> on_poll;
  std::function<void(const backend::ScreenRect& changed)> on_present;
};
void WatchPasses(PassWatcher watcher);

// What the backend saw: whether the screen is shown, how often it was
// presented, whether the mouse was closed and where it was put last.
bool IsOpen();
int PresentCount();
// Whether the last poll would have let a window wait for input.
bool LastPollMayWait();
// The changed rectangle of the last present.
backend::ScreenRect LastPresentedRect();
// The screen as a window shows it that copies only the changed rectangle of
// each present, starting from a window filled with kNeverShown: equal to the
// screen core's screen after a present exactly when the rectangles covered every
// change.
const uint8_t* ShownScreen();
constexpr uint8_t kNeverShown = 0xEE;
bool MouseClosed();
// Makes the next Open fail with `reason`, as a display that cannot be had.
void RefuseNextOpen(const std::string& reason);
int MovedMouseX();
int MovedMouseY();

// A message box the backend was asked to show, in order.
struct Message {
  std::string text;
  bool error;
  bool over_the_screen;  // the screen was still shown
};
const std::vector<Message>& ShownMessages();
void ForgetMessages();

}  // namespace headless
