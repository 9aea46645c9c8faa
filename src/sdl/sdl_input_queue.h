// The SDL window's input, turned into the console's mouse events and keys
// and kept until the polling loops take them, one per call.
//
// Every SDL mouse motion, button press and button release becomes one
// event carrying the button state as of that event, so a press and its
// release that arrive together are two events: a quick click is seen held
// in one pass and released in the next, never lost.
//
// SDL reports window positions; the queue maps them to screen pixels with
// the window's size as the events before them left it, so a motion made
// before a resize maps as the window was then.
//
// Mouse events and keys wait in one queue, in the order SDL reported them,
// and each take takes only the oldest: a key is taken once every mouse
// event before it is, and a mouse event once every key before it is.
//
// A key counts only when it goes down while the window has the keyboard.
// When the window gains it, X reports which keys are down at that moment
// (KeymapNotify); such a key went down elsewhere (the Return that started
// objedit from a terminal, the Tab of Alt+Tab), and SDL would still report
// its next press from the server, an auto-repeat, as a fresh key. Those
// keys count only after they are released and pressed again. The queue
// sees X's own key events through SDL's window-manager events (the backend
// turns them on); without them every key press counts. Of those events it
// needs only the ones for keys and the keyboard's focus: the backend drops
// the rest before SDL queues them (DropUnreadWindowSystemEvents).
#pragma once

#include <SDL_events.h>
#include <SDL_keycode.h>

#include <bitset>
#include <deque>

#include "display/backend.h"
#include "display/vga.h"
#include "sdl/window_placement.h"

// Closing the window arrives as this key.
constexpr int kWindowClosedKey = SDLK_ESCAPE;

// An SDL event filter (SDL_SetEventFilter): drops SDL's window-manager
// event for an X pointer motion, core or XInput 2, one of which comes with
// every move of the mouse and which the queue never reads. Every other
// event passes.
int DropUnreadWindowSystemEvents(void* unused, SDL_Event* event);

class SdlInputQueue {
 public:
  // The window's size as it opened (later sizes come as events).
  void SetWindowSize(int width, int height);
  // Where the screen sits in the window, as of the last event taken in:
  // the one placement, which the backend also draws at.
  const WindowPlacement& placement() const { return placement_; }

  // Takes one SDL event in. True when the window must be drawn again
  // (it was exposed or changed size).
  bool Add(const SDL_Event& event);

  // Takes the oldest input when it is a mouse event; false when nothing
  // is waiting or a key came first.
  bool TakeMouseEvent(backend::MouseEvent* event);
  // Takes the oldest input when it is a key; false when nothing is
  // waiting or a mouse event came first.
  bool TakeKey(int* key);
  // Whether anything is waiting; whether a mouse event, or a key, is
  // waiting anywhere in the queue.
  bool HasInput() const { return !input_.empty(); }
  bool HasMouseEvent() const;
  bool HasKey() const;

  // The pointer was put at a screen pixel (at the window position that
  // placement().ToWindow gives for it). It moves the pointer only: mouse
  // events still waiting happened before the move, each where SDL
  // reported it, and stay there, so that each reaches the screen it was
  // meant for at its own place. SDL reports a position of its own for
  // every event, resolved as it happened (on a console from the device's
  // relative motion), so nothing waiting is relative to the pointer. The
  // motion that the move itself causes (any number of motions to that
  // pixel, whatever buttons are held) is dropped until some other mouse
  // event arrives: a press, a release or a motion to another pixel.
  void MovedMouse(int x, int y);

  // The screen is given up (another virtual terminal is shown): a button
  // still held is let go where the pointer is, as a release of its own:
  // the stroke in progress ends there, kept like any other.
  void LetGoOfButtons();
  // Where the pointer is, as the latest event or move put it.
  int pointer_x() const { return pointer_x_; }
  int pointer_y() const { return pointer_y_; }

  // The virtual terminal that Ctrl+Alt+F1...F12 asked for since the last
  // call (1 to 12), or 0. Those keys are never keys of their own.
  int TakeTerminalWanted();

  // Drops the waiting mouse events and ignores every later one.
  void CloseMouse();

  // Forgets everything, for a window opened afresh.
  void Reset();

 private:
  // One mouse event or one key, as it waits its turn.
  struct Input {
    bool is_key;
    backend::MouseEvent mouse;  // when not a key
    int key;                    // when a key
  };

  void AddMouse(int window_x, int window_y, bool button, bool motion);
  void AddKey(int key);
  // X's own key events and key map, as SDL passes them on.
  void AddWindowSystemEvent(const SDL_SysWMmsg& message);

  WindowPlacement placement_;  // a window of the screen's own size until told
  std::deque<Input> input_;  // oldest first
  Uint32 buttons_held_ = 0;  // SDL_BUTTON masks, as the events told them
  bool mouse_closed_ = false;
  bool swallowing_warp_ = false;
  int warp_x_ = 0;
  int warp_y_ = 0;
  bool last_was_close_ = false;  // the event before was a window close
  int pointer_x_ = kScreenWidth / 2;
  int pointer_y_ = kScreenHeight / 2;
  int terminal_wanted_ = 0;

  // X key codes down when the window last gained the keyboard (or the
  // pointer), not released since: their presses are no keys.
  std::bitset<256> held_from_before_;
  // The X key press that SDL's next key down comes from is one of those.
  bool next_key_down_held_from_before_ = false;
  // A release not yet known to be real: with X's plain auto-repeat, each
  // repeat is a release and a press with the same time.
  bool release_pending_ = false;
  unsigned release_key_code_ = 0;
  unsigned long release_time_ = 0;
};
