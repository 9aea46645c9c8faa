// The few verbs in which the ways of showing the screen differ. The screen
// core (screen_core.cc) owns the screen and all drawing; a backend only shows
// the screen and feeds input in. Exactly one backend is linked into a
// program: the SDL window for users, the scripted headless one for tests.
#pragma once

#include <cstdint>
#include <string>

namespace backend {

struct MouseEvent {
  int x;        // screen pixel, 0..639
  int y;        // screen pixel, 0..479
  bool button;  // any mouse button down as of this event
};

// A rectangle of screen pixels: x, y its top left corner, w, h its size.
struct ScreenRect {
  int x, y, w, h;
};

// Names the window that Open shows, before it is opened.
void SetWindowTitle(const std::string& title);

// Shows the screen (graphics mode). False with a reason when it cannot.
bool Open(std::string* reason);
// Gives the screen up again (text mode); harmless when not open.
void Close();

// Shows the 640 x 480 screen of palette indices as it is now. The core
// calls it only when pixels changed since the last call; `changed` bounds
// every pixel that changed since then (the whole screen after Open), lies
// within the screen and is never empty, so a backend that keeps what it
// showed last need only show that part again.
void Present(const uint8_t* screen, const ScreenRect& changed);

// Mouse events and keys are one queue, in the order they happened: each
// take below takes the oldest input waiting, and only when it is of its
// own kind. A key waits behind every mouse event that came before it, and
// a mouse event behind every key, so a screen handles a stroke's events
// before the key pressed after it, and the screen that the key opens sees
// only what came after the key.

// Takes the oldest input when it is a mouse event. With `may_wait`, and
// when nothing is pending, the backend waits for input here: the core
// allows it only when every change is presented and the pass before
// changed nothing, so the passes skipped while waiting would draw nothing.
bool TakeMouseEvent(MouseEvent* event, bool may_wait);

// Takes the oldest input when it is a key, never waiting.
bool TakeKey(int* key);

// Whether a mouse event or a key is waiting to be taken, never waiting.
// Cheap enough to ask after every pass.
bool InputWaiting();

// A steady clock in microseconds, for how long a change has waited to be
// shown; only differences between two readings mean anything.
int64_t Microseconds();

// Puts the system's pointer at a screen pixel, without a mouse event of its
// own: input made after it starts from there. It moves the pointer only:
// every mouse event already waiting happened before the move and is taken
// where it happened (mouse_setposition in vga.h). A backend that cannot
// move the system's pointer does nothing.
void MoveMouse(int x, int y);

// Stops delivering mouse events.
void CloseMouse();

// Shows `text` (lines joined by "\n") in a message box of its own, titled
// "objedit", as an error or, when not `error`, as a warning, and returns
// once the user dismissed it. Called only with the screen given up (after
// Close). False when no box could be shown.
bool ShowMessage(const std::string& text, bool error);

// ---- what the core offers a backend

// Called by a backend whose screen can no longer be shown or fed once it
// is open (a failed call of its library; a test's script that ran out),
// with why, instead of ending the program. The core then calls no verb
// but Close and CloseMouse, its polls take nothing, and the screens end
// the flow. The verb that reports it returns as if nothing happened.
void ReportFailure(const std::string& reason);

}  // namespace backend
