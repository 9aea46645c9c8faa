// The few verbs in which the ways of showing the screen differ. The console
// core (console.cc) owns the screen and all drawing; a backend only shows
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

// Shows the screen (graphics mode). False with a reason when it cannot.
bool Open(std::string* reason);
// Gives the screen up again (text mode); harmless when not open.
void Close();

// Shows the 640 x 480 screen of palette indices as it is now. The core
// calls it only when pixels changed since the last call.
void Present(const uint8_t* screen);

// Takes the next pending mouse event. When neither a mouse event nor a key
// is pending the backend may wait for input here: the core calls it only
// after presenting every change, so waiting hides nothing from the user.
bool TakeMouseEvent(MouseEvent* event);

// Takes the next pending key, never waiting.
bool TakeKey(int* key);

// Puts the pointer at a screen pixel, without a mouse event of its own.
void MoveMouse(int x, int y);

// Stops delivering mouse events.
void CloseMouse();

}  // namespace backend
