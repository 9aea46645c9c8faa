// The backend for users: the screen shown in an SDL window at an integer
// scale, input from that window's mouse and keyboard.
//
// The screen is drawn straight into the window's own pixels (SDL's window
// surface, memory shared with the X server), magnified and letterboxed at
// the one placement the input queue keeps for the window's size, and only
// the part that changed is converted and sent to the server: a present
// costs what the pass changed, not a whole window.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "display/backend.h"
#include "display/stop_signals.h"
#include "sdl/console_session.h"
#include "image/palette.h"
#include "sdl/sdl_input_queue.h"
#include "sdl/signal_wake.h"
#include "display/vga.h"
#include "sdl/video_driver.h"
#include "sdl/window_icon.h"
#include "sdl/window_placement.h"
#include "sdl/x11_connection.h"
#include "sdl/x11_raw_input.h"

namespace {

SDL_Window* g_window = nullptr;
std::string g_title = "objedit";
SdlInputQueue g_input;

// The screen as last presented: the window is painted again from it, so
// only the core decides when a change is shown.
uint8_t g_shown[kScreenWidth * kScreenHeight];
uint32_t g_colours[256];  // the palette in the window pixels' format
// The whole window is to be painted and sent again: it is new, or was
// resized or exposed.
bool g_repaint = false;
// The video driver chosen at Open ("" for SDL's own choice), again for
// each time the screen is shown.
std::string g_driver;
// From Open to Close: shown on a bare console (SDL's KMS/DRM driver, the
// console session's), else in a window.
bool g_on_console = false;
// In a window through X, objedit's own wait on the window's connection
// (x11_connection.h), which a stop signal wakes too.
bool g_own_wait = false;
// In a window otherwise: what wakes SDL's wait when a stop signal is
// caught, with the event it pushes (one the input queue ignores); 0 until
// registered.
SignalWake g_signal_wake;
Uint32 g_wake_event = 0;

// ------------------------------------------------------------ the states

// What became of the screen. Only Become changes it.
enum class State {
  kClosed,  // before Open, and after Close
  kShown,   // open and shown, in the window or on the console
  // open on a bare console while another virtual terminal is shown: SDL is
  // shut down (the display and the input devices given up) until this one
  // is shown again
  kAway,
  // open, but an SDL failure means the screen can no longer be shown: the
  // core was told (it ends the screens with "STEP: REASON"), and the window
  // is left alone from then on
  kFailed,
  // open, but the connection to the X server broke: the core was told, and
  // SDL is left as it is from then on, for the process's end
  kDisplayLost,
  // closed after the connection broke: no window again
  kDisplayGone,
};
State g_state = State::kClosed;

bool IsOpen(State state) {
  return state == State::kShown || state == State::kAway || state == State::kFailed ||
         state == State::kDisplayLost;
}
// The screen is open and still works (shown, or away on a console).
bool Showing() { return g_state == State::kShown || g_state == State::kAway; }
// SDL is to be left as it is: its goodbyes to a dead connection would wait
// for ever.
bool DisplayLost() { return g_state == State::kDisplayLost || g_state == State::kDisplayGone; }

// The one transition function. A screen that stops working tells the core
// why, once; a failure or a lost display stays until Close, and a lost
// display for good.
void Become(State next, const std::string& reason = std::string()) {
  const State now = g_state;
  switch (next) {
    case State::kClosed:
      g_state = DisplayLost() ? State::kDisplayGone : State::kClosed;
      return;
    case State::kShown:
      // opened, or this terminal shown again; not out of a failure
      if (now == State::kClosed || now == State::kAway) g_state = next;
      return;
    case State::kAway:
      if (now == State::kShown) g_state = next;
      return;
    case State::kFailed:
    case State::kDisplayLost:
      if (now == State::kShown || now == State::kAway) {
        g_state = next;
        backend::ReportFailure(reason);
      } else if (now == State::kFailed && next == State::kDisplayLost) {
        g_state = next;  // told already; from now on SDL is left as it is
      }
      return;
    case State::kDisplayGone:
      return;  // reached through Close only
  }
}

// The connection to the X server is gone, whichever way: the window's
// client killed, or the server ended. Only the window's connection is used
// while it is shown (x11_connection.h), so it is the one that finds out;
// the wait on it returns at once from now on, and the screens end.
void LoseConnection(const std::string& reason) { Become(State::kDisplayLost, reason); }

// Reports the failure of `step`; false, for the caller to return.
bool Fail(const char* step) {
  if (Showing()) {
    std::string reason = SDL_GetError();
    if (reason.empty()) reason = "unknown SDL error";
    Become(State::kFailed, std::string(step) + ": " + reason);
  }
  return false;
}

// ------------------------------------------------------------ the screen

// SDL's reason for a failure to show the screen.
bool SdlFailed(std::string* reason) {
  *reason = SDL_GetError();
  if (reason->empty()) *reason = "unknown SDL error";
  return false;
}

// The program decides how it draws; settings from outside do not override it.
bool Insist(const char* hint, const char* value, std::string* reason) {
  if (SDL_SetHintWithPriority(hint, value, SDL_HINT_OVERRIDE)) return true;
  *reason = std::string("cannot set ") + hint;
  return false;
}

// Converts `area` of the screen as shown into the window's pixels.
bool Draw(SDL_Surface* surface, const backend::ScreenRect& area) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
    return Fail("cannot draw the window");
  const WindowPixels out{surface->pixels, surface->pitch, surface->w, surface->h,
                         surface->format->BytesPerPixel};
  DrawScreenArea(g_shown, area, g_input.placement(), g_colours, out);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

// Paints the whole window and sends it: the screen as last presented, the
// letterbox black. SDL makes new pixels when the window changes size, so
// they and their format are asked for afresh.
void Repaint() {
  g_repaint = false;
  if (g_state != State::kShown) return;
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (!surface) {
    Fail("cannot get the window's pixels");
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const uint32_t argb = PaletteArgb(i);
    g_colours[i] = SDL_MapRGB(surface->format, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF);
  }
  if (SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) {
    Fail("cannot draw the window");
    return;
  }
  if (Draw(surface, backend::ScreenRect{0, 0, kScreenWidth, kScreenHeight}) &&
      SDL_UpdateWindowSurface(g_window) != 0)
    Fail("cannot show the window");
}

// SDL's settings, again each time it starts (SDL_Quit forgets them).
bool InsistOnSettings(std::string* reason) {
  // a signal ends objedit as it ends any program, not as a window close
  if (!Insist(SDL_HINT_NO_SIGNAL_HANDLERS, "1", reason)) return false;
  // the choice made at Open outweighs an SDL_VIDEODRIVER set but empty,
  // which SDL would otherwise take as its own free choice
  return g_driver.empty() || Insist(SDL_HINT_VIDEODRIVER, g_driver.c_str(), reason);
}

// Starts SDL and opens the window (on the console: takes the display),
// to be painted from the screen as last presented. False with the reason,
// leaving to the caller what was made so far (HideScreen releases it).
bool ShowScreen(std::string* reason) {
  if (!InsistOnSettings(reason) || !InitVideo(g_driver, reason)) return false;
  // Through X the window's pixels stay plain memory shared with the
  // server, never a texture of an OpenGL renderer: the quickest first
  // frame, the least memory, and a present that sends only the changed
  // part. The console has no such memory: there SDL shows the pixels
  // through OpenGL, and refusing that would leave no pixels at all.
  const char* current = SDL_GetCurrentVideoDriver();
  const bool through_x = current && SDL_strcasecmp(current, "x11") == 0;
  if (through_x && !Insist(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", reason))
    return false;
  // X's own key events, for the keys held as the window gains the keyboard;
  // not those of the pointer's motion, which would double SDL's queue
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(DropUnreadWindowSystemEvents, nullptr);

  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return SdlFailed(reason);
  // On the console the window becomes a display mode: 640 x 480 itself;
  // on a display without it, the smallest larger mode (else the current
  // one), with the screen letterboxed at the largest whole scale that fits.
  const int scale = g_on_console ? 1 : WindowPlacement::ForWindow(usable.w, usable.h).scale;
  g_window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!g_window) return SdlFailed(reason);
  if (through_x) {
    // each move of the mouse reaches the window once, not a second time raw
    StopRawPointerEvents(g_window);
    // a server that goes away ends the screens as any other lost screen
    if (!UseWindowConnection(g_window, LoseConnection)) {
      *reason = "cannot find the window's connection to the X display";
      return false;
    }
    g_own_wait = true;
  }
  // SDL's wait in a window, unlike the console's and objedit's own, sleeps
  // on nothing of ours
  if (!g_on_console && !g_own_wait && StopSignalFd() >= 0) {
    if (g_wake_event == 0) {
      const Uint32 registered = SDL_RegisterEvents(1);
      if (registered == static_cast<Uint32>(-1)) return SdlFailed(reason);
      g_wake_event = registered;
    }
    if (!g_signal_wake.Start(StopSignalFd(), g_wake_event, reason)) return false;
  }
  SetWindowIcon(g_window);
  // on the console the window is the display mode, and a minimum size
  // there acts as a resize whose first frame shows black
  if (!g_on_console) SDL_SetWindowMinimumSize(g_window, kScreenWidth, kScreenHeight);

  // the program draws its own pointer
  if (SDL_ShowCursor(SDL_DISABLE) < 0) return SdlFailed(reason);
  // keys are enough; no input method is needed
  SDL_StopTextInput();
  int width = 0, height = 0;
  SDL_GetWindowSize(g_window, &width, &height);
  g_input.SetWindowSize(width, height);
  g_repaint = true;
  return true;
}

// Closes the window and shuts SDL down: on the console the display, the
// keyboard and the input devices SDL took are given back.
void HideScreen() {
  // the thread may push an event until it ends
  g_signal_wake.Stop();
  g_own_wait = false;
  if (DisplayLost()) {
    // SDL's goodbyes to a dead connection (unmapping the window, then
    // waiting for the server to say it did) would wait for ever: the
    // window and SDL are left as they are, for the process's end
    g_window = nullptr;
    return;
  }
  // the window's pixels go with it
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  console_session::CloseDevices();
  SDL_Quit();
  ForgetWindowConnection();
}

// A failure to show the screen again after another terminal was shown.
void FailToComeBack(const std::string& reason) {
  HideScreen();
  Become(State::kFailed, "cannot show the screen again: " + reason);
}

// Takes the display and the input devices again after they were given
// up: the screen shows exactly as it was, the pointer where it was.
void TakeScreenBack() {
  Become(State::kShown);
  std::string reason;
  if (!console_session::OpenDevices(&reason) || !ShowScreen(&reason)) {
    FailToComeBack(reason);
    return;
  }
  const int x = g_input.pointer_x(), y = g_input.pointer_y();
  int window_x = 0, window_y = 0;
  g_input.placement().ToWindow(x, y, &window_x, &window_y);
  SDL_WarpMouseInWindow(g_window, window_x, window_y);
  g_input.MovedMouse(x, y);
}

// Another virtual terminal is to be shown: what SDL holds (input from
// before the switch) is taken in, a stroke in progress ends where it is,
// and the display and the input devices are given up before the kernel
// is let go on.
void Drain();
void Leave() {
  Drain();
  g_input.LetGoOfButtons();
  HideScreen();
  if (console_session::LetGo()) {
    Become(State::kAway);
    return;
  }
  // the switch was called off meanwhile: this terminal is still shown
  TakeScreenBack();
}

// Follows the kernel's requests to leave this terminal and to come back;
// nothing happens elsewhere than on a bare console.
void FollowTerminalSwitches() {
  if (!g_on_console || !Showing()) return;
  switch (console_session::TakeSwitch(g_state == State::kAway)) {
    case console_session::Switch::kLeave:
      Leave();
      break;
    case console_session::Switch::kBack:
      TakeScreenBack();
      break;
    case console_session::Switch::kNone:
      break;
  }
}

void Take(const SDL_Event& event) {
  if (g_input.Add(event)) g_repaint = true;
}

// Moves every event SDL holds into the queue; a repaint it asks for is
// done by the next present or mouse poll.
// SDL reads the X connection once, then hands its events over in batches:
// SDL_PollEvent would read the connection again for every event, which
// after a burst of thousands of motions costs more than the passes.
void Drain() {
  if (g_state == State::kAway) return;
  SDL_PumpEvents();
  SDL_Event events[64];
  int n;
  while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    // a window-manager message of the batch lives until the next call
    for (int i = 0; i < n; ++i) Take(events[i]);
  }
  if (n < 0) Fail("cannot take input");
  // Ctrl+Alt+Fn: the switch is made by the kernel, which asks first
  if (const int terminal = g_input.TakeTerminalWanted(); terminal != 0 && g_on_console)
    console_session::ShowTerminal(terminal);
}

// Drains only when the queue holds nothing: what is queued came first,
// and newer input is read once it is taken.
void DrainWhenEmpty() {
  if (!g_input.HasInput()) Drain();
}


}  // namespace

namespace backend {

void SetWindowTitle(const std::string& title) { g_title = title; }

bool Open(std::string* reason) {
  if (IsOpen(g_state)) return true;
  // a lost connection leaves SDL as it was: no window again
  if (g_state == State::kDisplayGone) {
    *reason = "the connection to the X display was lost";
    return false;
  }
  // The window is shown through X (Wayland desktops run X programs too),
  // or full screen on the console when there is no desktop; the user's
  // SDL_VIDEODRIVER stands, unless it names a driver that shows nothing.
  if (!ChooseVideoDriver(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                         std::getenv("WAYLAND_DISPLAY"), &g_driver, reason) ||
      !InsistOnSettings(reason))
    return false;
  // on the console, the devices are checked before the screen is taken
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  g_on_console = chosen && SDL_strcasecmp(chosen, "kmsdrm") == 0;
  if (g_on_console && !console_session::Begin(reason)) return false;
  g_input.Reset();
  // new pixels, showing nothing of the screen yet
  std::fill(std::begin(g_shown), std::end(g_shown), 0);
  Become(State::kShown);
  if (!ShowScreen(reason)) {
    backend::Close();  // SDL, the devices and the console's modes
    return false;
  }
  return true;
}

void Close() {
  HideScreen();
  if (g_on_console) console_session::End();
  g_on_console = false;
  Become(State::kClosed);
}

void Present(const uint8_t* screen, const ScreenRect& changed) {
  if (!Showing()) return;
  FollowTerminalSwitches();
  for (int y = changed.y; y < changed.y + changed.h; ++y)
    std::memcpy(g_shown + y * kScreenWidth + changed.x, screen + y * kScreenWidth + changed.x,
                static_cast<size_t>(changed.w));
  // shown as it is now when this terminal is shown again
  if (g_state != State::kShown) return;
  // the whole window when it is new, resized or exposed, else the changed part
  if (g_repaint) {
    Repaint();
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (!surface) {
    Fail("cannot get the window's pixels");
    return;
  }
  if (!Draw(surface, changed)) return;
  const WindowRect cover = g_input.placement().Cover(changed, surface->w, surface->h);
  if (cover.w == 0 || cover.h == 0) return;  // outside a window smaller than the screen
  const SDL_Rect rect{cover.x, cover.y, cover.w, cover.h};
  if (SDL_UpdateWindowSurfaceRects(g_window, &rect, 1) != 0) Fail("cannot show the window");
}

bool TakeMouseEvent(MouseEvent* event, bool may_wait) {
  if (!Showing()) return false;
  FollowTerminalSwitches();
  DrainWhenEmpty();
  if (g_repaint && g_state != State::kAway) Repaint();
  // nothing to do until input arrives, and every change is already shown:
  // sleep in SDL, painting the window again when it is exposed meanwhile
  while (may_wait && Showing() && !StopSignal() && !g_input.HasInput()) {
    if (g_on_console) {
      // the console session's own wait, SDL's polling every millisecond
      console_session::Wait(g_state == State::kAway);
    } else if (g_own_wait) {
      // input, a stop signal or the connection's end wakes it: no timeout
      WaitForConnection({StopSignalFd()});
    } else {
      // input, or the event a stop signal has pushed, ends it: no timeout
      SDL_Event waited;
      if (SDL_WaitEvent(&waited)) Take(waited);
      else Fail("cannot wait for input");
    }
    FollowTerminalSwitches();
    Drain();
    if (g_repaint && g_state != State::kAway) Repaint();
  }
  if (!Showing()) return false;
  return g_input.TakeMouseEvent(event);
}

bool TakeKey(int* key) {
  if (!Showing()) return false;
  FollowTerminalSwitches();
  DrainWhenEmpty();
  return Showing() && g_input.TakeKey(key);
}

bool InputWaiting() {
  if (!Showing()) return false;
  if (g_input.HasInput()) return true;
  if (g_state == State::kAway) return false;
  // keys and mouse events SDL has read but not handed over; the connection
  // is not read here, so a lone event is shown without that delay, and
  // what a burst left there is found by the next take
  return SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEBUTTONUP) == SDL_TRUE;
}

int64_t Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MoveMouse(int x, int y) {
  if (!Showing()) return;
  // what SDL already holds happened before the move
  Drain();
  if (g_state == State::kAway) {
    // the pointer is put there as this terminal is shown again
    g_input.MovedMouse(x, y);
    return;
  }
  // the middle of the screen pixel, in window coordinates
  int window_x = 0, window_y = 0;
  g_input.placement().ToWindow(x, y, &window_x, &window_y);
  SDL_WarpMouseInWindow(g_window, window_x, window_y);
  g_input.MovedMouse(x, y);
}

void CloseMouse() { g_input.CloseMouse(); }

}  // namespace backend
