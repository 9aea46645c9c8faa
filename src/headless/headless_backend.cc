// The backend for tests: the screen stays in memory and input comes from a
// script, one step per poll.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "display/backend.h"
#include "headless/headless.h"
#include "display/vga.h"

namespace {

std::deque<headless::Step> g_script;
int g_steps_taken = 0;         // ever, for the clock
int g_script_steps_taken = 0;  // of the script set last
int g_polls_without_progress = 0;
bool g_ran_out = false;
std::string g_refusal;  // why the next Open fails; empty: it succeeds
bool g_open = false;
int g_present_count = 0;
bool g_last_poll_may_wait = false;
backend::ScreenRect g_last_presented{0, 0, 0, 0};
uint8_t g_shown[kScreenWidth * kScreenHeight];
bool g_mouse_closed = false;
int g_moved_x = -1;
int g_moved_y = -1;
std::vector<headless::Message> g_messages;
headless::PassWatcher g_watcher;

// far more polls than any loop makes before it looks at its keyboard
constexpr int kPollBudget = 1000;

// The script is over, or no loop takes its key: the screen is lost, so
// that the screen running ends and a test never hangs.
void Stop(const char* why) {
  g_ran_out = true;
  backend::ReportFailure(std::string("headless: ") + why + " after " +
                         std::to_string(g_script_steps_taken) + " steps");
}

void Take() {
  g_script.pop_front();
  ++g_steps_taken;
  ++g_script_steps_taken;
  g_polls_without_progress = 0;
}

}  // namespace

namespace headless {

Step Move(int x, int y) { return Step{Step::kMouse, x, y, false, 0}; }
Step Press(int x, int y) { return Step{Step::kMouse, x, y, true, 0}; }
Step Key(int code) { return Step{Step::kKey, 0, 0, false, code}; }
Step Idle() { return Step{Step::kIdle, 0, 0, false, 0}; }
Step Signal(int signal) { return Step{Step::kSignal, 0, 0, false, signal}; }

void SetScript(std::vector<Step> steps) {
  g_script.assign(steps.begin(), steps.end());
  g_polls_without_progress = 0;
  g_script_steps_taken = 0;
  g_ran_out = false;
}

int StepsLeft() { return static_cast<int>(g_script.size()); }
bool ScriptRanOut() { return g_ran_out; }
bool IsOpen() { return g_open; }
int PresentCount() { return g_present_count; }
bool LastPollMayWait() { return g_last_poll_may_wait; }
backend::ScreenRect LastPresentedRect() { return g_last_presented; }
const uint8_t* ShownScreen() { return g_shown; }
bool MouseClosed() { return g_mouse_closed; }
void RefuseNextOpen(const std::string& reason) { g_refusal = reason; }
int MovedMouseX() { return g_moved_x; }
int MovedMouseY() { return g_moved_y; }
const std::vector<Message>& ShownMessages() { return g_messages; }
void ForgetMessages() { g_messages.clear(); }
void WatchPasses(PassWatcher watcher) { g_watcher = std::move(watcher); }

}  // namespace headless

namespace backend {

// no window: there is nothing to name
void SetWindowTitle(const std::string&) {}

bool Open(std::string* reason) {
  if (!g_refusal.empty()) {
    *reason = g_refusal;
    g_refusal.clear();
    return false;
  }
  g_open = true;
  std::memset(g_shown, headless::kNeverShown, sizeof g_shown);
  g_mouse_closed = false;
  return true;
}

void Close() { g_open = false; }

void Present(const uint8_t* screen, const ScreenRect& changed) {
  // a rectangle off the screen or empty is the core's fault: stop at once
  if (changed.w <= 0 || changed.h <= 0 || changed.x < 0 || changed.y < 0 ||
      changed.x + changed.w > kScreenWidth || changed.y + changed.h > kScreenHeight) {
    std::fprintf(stderr, "%s:%d: present of a bad rectangle %d,%d %dx%d\n", __FILE__, __LINE__,
                 changed.x, changed.y, changed.w, changed.h);
    std::abort();
  }
  if (g_watcher.on_present) g_watcher.on_present(changed);
  ++g_present_count;
  g_last_presented = changed;
  for (int y = changed.y; y < changed.y + changed.h; ++y) {
    const int at = y * kScreenWidth + changed.x;
    std::memcpy(g_shown + at, screen + at, changed.w);
  }
}

// the script's idle steps stand for the passes in which a window would wait
bool TakeMouseEvent(MouseEvent* event, bool may_wait) {
  g_last_poll_may_wait = may_wait;
  if (g_watcher.on_poll) g_watcher.on_poll(may_wait);
  if (g_script.empty()) {
    Stop("the input script ran out");
    return false;
  }
  headless::Step& step = g_script.front();
  switch (step.kind) {
    case headless::Step::kMouse:
      *event = MouseEvent{step.x, step.y, step.button};
      Take();
      return true;
    case headless::Step::kIdle:
      Take();
      return false;
    case headless::Step::kSignal: {
      const int signal = step.key;
      Take();
      raise(signal);
      return false;
    }
    case headless::Step::kKey:
      if (++g_polls_without_progress > kPollBudget) Stop("no loop took the waiting key");
      return false;
  }
  return false;
}

// input is waiting when the next step is a mouse event or a key
bool InputWaiting() {
  return !g_script.empty() && (g_script.front().kind == headless::Step::kMouse ||
                               g_script.front().kind == headless::Step::kKey);
}

// the script's own clock: each step taken is one step later
int64_t Microseconds() { return int64_t{g_steps_taken} * headless::kStepMicroseconds; }

bool TakeKey(int* key) {
  if (g_script.empty() || g_script.front().kind != headless::Step::kKey) return false;
  *key = g_script.front().key;
  Take();
  return true;
}

void MoveMouse(int x, int y) {
  g_moved_x = x;
  g_moved_y = y;
}

void CloseMouse() { g_mouse_closed = true; }

// kept for the test to look at; dismissed at once, unless the script's next
// step is a signal: that one is raised while the box is up, which it ends
bool ShowMessage(const std::string& text, bool error) {
  g_messages.push_back(headless::Message{text, error, g_open});
  if (g_script.empty() || g_script.front().kind != headless::Step::kSignal) return true;
  const int signal = g_script.front().key;
  Take();
  raise(signal);
  return false;
}

}  // namespace backend
