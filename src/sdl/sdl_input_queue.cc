#include "sdl/sdl_input_queue.h"

#include <SDL_syswm.h>

#include <algorithm>

#include "display/vga.h"

namespace {

// Keys that only change what other keys produce.
bool IsModifierOnly(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

Uint32 ButtonMask(Uint8 button) {
  return button >= 1 && button <= 32 ? 1u << (button - 1) : 0;
}

}  // namespace

int DropUnreadWindowSystemEvents(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT || !event->syswm.msg ||
      event->syswm.msg->subsystem != SDL_SYSWM_X11)
    return 1;
  const int type = event->syswm.msg->msg.x11.event.type;
  return type != MotionNotify && type != GenericEvent;
}

bool SdlInputQueue::Add(const SDL_Event& event) {
  const bool after_close = last_was_close_;
  last_was_close_ = false;
  // SDL's key down for an X key press comes right after the press's own
  // window-manager event; any other event between means the press made
  // none (the motion's window-manager event may have been dropped)
  if (event.type != SDL_KEYDOWN && event.type != SDL_SYSWMEVENT)
    next_key_down_held_from_before_ = false;
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      buttons_held_ = event.motion.state;
      AddMouse(event.motion.x, event.motion.y, event.motion.state != 0, true);
      return false;
    }
    case SDL_MOUSEBUTTONDOWN:
      buttons_held_ |= ButtonMask(event.button.button);
      AddMouse(event.button.x, event.button.y, true, false);
      return false;
    case SDL_MOUSEBUTTONUP:
      buttons_held_ &= ~ButtonMask(event.button.button);
      AddMouse(event.button.x, event.button.y, buttons_held_ != 0, false);
      return false;
    case SDL_SYSWMEVENT:
      if (event.syswm.msg) AddWindowSystemEvent(*event.syswm.msg);
      return false;
    case SDL_KEYDOWN: {
      // a key that was down before the window had the keyboard
      const bool held_from_before = next_key_down_held_from_before_;
      next_key_down_held_from_before_ = false;
      if (held_from_before) return false;
      // a held key is one press: its repeats would run on through the
      // screens that a single key leads to
      if (event.key.repeat || IsModifierOnly(event.key.keysym.sym)) return false;
      const SDL_Keycode key = event.key.keysym.sym;
      // Ctrl+Alt+F1...F12 asks for another virtual terminal, never for
      // what "any key" does (under X the server keeps them anyway)
      if ((event.key.keysym.mod & KMOD_CTRL) && (event.key.keysym.mod & KMOD_ALT) &&
          key >= SDLK_F1 && key <= SDLK_F12) {
        terminal_wanted_ = key - SDLK_F1 + 1;
        return false;
      }
      AddKey(key != SDLK_UNKNOWN ? key : SDL_SCANCODE_TO_KEYCODE(event.key.keysym.scancode));
      return false;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          AddKey(kWindowClosedKey);
          last_was_close_ = true;
          return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SetWindowSize(event.window.data1, event.window.data2);
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          return true;
        default:
          return false;
      }
    case SDL_QUIT:
      // closing the last window sends a window close and then a quit: one
      // key for both; a quit on its own is a close too
      if (!after_close) AddKey(kWindowClosedKey);
      return false;
    default:
      // an event the queue ignores (a wheel, a key's release, a wait woken
      // by a signal) comes between nothing: a close and its quit stay one
      last_was_close_ = after_close;
      return false;
  }
}

void SdlInputQueue::SetWindowSize(int width, int height) {
  placement_ = WindowPlacement::ForWindow(width, height);
}

void SdlInputQueue::AddWindowSystemEvent(const SDL_SysWMmsg& message) {
  // SDL's key down for an X key press comes right after it, before any
  // other X event
  next_key_down_held_from_before_ = false;
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message.msg.x11.event;
  switch (x.type) {
    case KeymapNotify:
      // the keys down as the window gains the keyboard or the pointer;
      // byte 0 of the vector (key codes 0 to 7) is not sent
      held_from_before_.reset();
      for (unsigned code = 8; code < 256; ++code)
        if (x.xkeymap.key_vector[code / 8] & (1 << (code % 8))) held_from_before_.set(code);
      release_pending_ = false;
      break;
    case KeyPress: {
      const unsigned code = x.xkey.keycode & 0xFF;
      const bool repeat = release_pending_ && release_key_code_ == code &&
                          release_time_ == x.xkey.time;
      if (release_pending_ && !repeat) held_from_before_.reset(release_key_code_);
      release_pending_ = false;
      next_key_down_held_from_before_ = held_from_before_.test(code);
      break;
    }
    case KeyRelease:
      if (release_pending_) held_from_before_.reset(release_key_code_);
      release_pending_ = true;
      release_key_code_ = x.xkey.keycode & 0xFF;
      release_time_ = x.xkey.time;
      break;
    default:
      break;
  }
}

void SdlInputQueue::AddMouse(int window_x, int window_y, bool button, bool motion) {
  if (mouse_closed_) return;
  int x = 0, y = 0;
  placement_.ToScreen(window_x, window_y, &x, &y);
  if (swallowing_warp_) {
    if (motion && x == warp_x_ && y == warp_y_) return;
    swallowing_warp_ = false;
  }
  pointer_x_ = x;
  pointer_y_ = y;
  input_.push_back(Input{false, backend::MouseEvent{x, y, button}, 0});
}

void SdlInputQueue::AddKey(int key) { input_.push_back(Input{true, {}, key}); }

bool SdlInputQueue::TakeMouseEvent(backend::MouseEvent* event) {
  if (input_.empty() || input_.front().is_key) return false;
  *event = input_.front().mouse;
  input_.pop_front();
  return true;
}

bool SdlInputQueue::TakeKey(int* key) {
  if (input_.empty() || !input_.front().is_key) return false;
  *key = input_.front().key;
  input_.pop_front();
  return true;
}

bool SdlInputQueue::HasMouseEvent() const {
  return std::any_of(input_.begin(), input_.end(), [](const Input& in) { return !in.is_key; });
}

bool SdlInputQueue::HasKey() const {
  return std::any_of(input_.begin(), input_.end(), [](const Input& in) { return in.is_key; });
}

void SdlInputQueue::MovedMouse(int x, int y) {
  if (mouse_closed_) return;
  x = std::clamp(x, 0, kScreenWidth - 1);
  y = std::clamp(y, 0, kScreenHeight - 1);
  swallowing_warp_ = true;
  warp_x_ = x;
  warp_y_ = y;
  pointer_x_ = x;
  pointer_y_ = y;
}

void SdlInputQueue::LetGoOfButtons() {
  if (buttons_held_ == 0) return;
  buttons_held_ = 0;
  if (!mouse_closed_)
    input_.push_back(Input{false, backend::MouseEvent{pointer_x_, pointer_y_, false}, 0});
}

int SdlInputQueue::TakeTerminalWanted() {
  const int wanted = terminal_wanted_;
  terminal_wanted_ = 0;
  return wanted;
}

void SdlInputQueue::CloseMouse() {
  mouse_closed_ = true;
  // the keys keep their order
  input_.erase(std::remove_if(input_.begin(), input_.end(),
                              [](const Input& in) { return !in.is_key; }),
               input_.end());
}

void SdlInputQueue::Reset() { *this = SdlInputQueue(); }
