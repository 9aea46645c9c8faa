// The backend for users: the screen shown in an SDL window at an integer
// scale, input from that window's mouse and keyboard.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/backend.h"
#include "display/palette.h"
#include "display/sdl_input_queue.h"
#include "display/vga.h"

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;  // the screen as last presented
SdlInputQueue g_input;
bool g_redraw_wanted = false;  // the window was exposed or resized
XErrorHandler g_x_error_handler = nullptr;  // the one before ours

// An SDL failure once the window is up: the screen can no longer be shown.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "objedit: %s: %s\n", what, SDL_GetError());
  std::exit(1);
}

// Gives up opening: the reason, and everything made so far released.
bool OpenFailed(std::string* reason) {
  *reason = SDL_GetError();
  if (reason->empty()) *reason = "unknown SDL error";
  backend::Close();
  return false;
}

// The program decides how it draws; settings from outside do not override it.
bool Insist(const char* hint, const char* value, std::string* reason) {
  if (SDL_SetHintWithPriority(hint, value, SDL_HINT_OVERRIDE)) return true;
  *reason = std::string("cannot set ") + hint;
  return false;
}

// SDL 2.26 wakes its own SDL_WaitEvent by sending the window a message
// through a second X connection. When the event that ends objedit is the
// one that woke it, the window can be destroyed before the server reads
// that message; the server then answers BadWindow, which Xlib's default
// handler turns into exit status 1 while SDL shuts down. The message is
// moot by then: this one error is dropped, every other goes on as before.
int DropWakeupToGoneWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_x_error_handler ? g_x_error_handler(display, error) : 0;
}

// Shows the last presented screen again, letterbox black.
void Redraw() {
  if (SDL_RenderClear(g_renderer) != 0) Fail("cannot clear the window");
  if (SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr) != 0) Fail("cannot draw the window");
  SDL_RenderPresent(g_renderer);
}

void Take(const SDL_Event& event) {
  if (g_input.Add(event)) g_redraw_wanted = true;
}

// Moves every event SDL holds into the queue, and redraws when that asked for it.
void Drain() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Take(event);
  if (g_redraw_wanted) {
    g_redraw_wanted = false;
    Redraw();
  }
}

}  // namespace

namespace backend {

bool Open(std::string* reason) {
  if (g_window) return true;
  // the software renderer without a framebuffer texture is the lean one:
  // the quickest first frame, the least memory and sub-millisecond presents
  if (!Insist(SDL_HINT_RENDER_DRIVER, "software", reason) ||
      !Insist(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", reason) ||
      !Insist(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", reason) ||
      // a signal ends objedit as it ends any program, not as a window close
      !Insist(SDL_HINT_NO_SIGNAL_HANDLERS, "1", reason))
    return false;
  // The window is shown through X (Wayland desktops run X programs too).
  // Left to itself, SDL 2.26 falls back to its offscreen driver when no
  // display is reachable, and objedit would run on unseen. SDL_SetHint
  // refuses only when SDL_VIDEODRIVER is set in the environment, and then
  // that choice stands.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // before SDL_Init: SDL's X driver keeps the handler it finds and puts it
  // back as it closes its connections, which is when the error is read
  if (!g_x_error_handler) g_x_error_handler = XSetErrorHandler(DropWakeupToGoneWindow);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return OpenFailed(reason);

  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return OpenFailed(reason);
  const int scale = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  g_window = SDL_CreateWindow("objedit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!g_window) return OpenFailed(reason);
  SDL_SetWindowMinimumSize(g_window, kScreenWidth, kScreenHeight);

  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) return OpenFailed(reason);
  // SDL scales to the largest whole multiple that fits, letterboxes the
  // rest, and maps mouse positions back to screen pixels
  if (SDL_RenderSetLogicalSize(g_renderer, kScreenWidth, kScreenHeight) != 0 ||
      SDL_RenderSetIntegerScale(g_renderer, SDL_TRUE) != 0 ||
      SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0)
    return OpenFailed(reason);

  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
  if (!g_texture) return OpenFailed(reason);
  if (SDL_SetTextureScaleMode(g_texture, SDL_ScaleModeNearest) != 0) return OpenFailed(reason);

  // the program draws its own pointer
  if (SDL_ShowCursor(SDL_DISABLE) < 0) return OpenFailed(reason);
  // keys are enough; no input method is needed
  SDL_StopTextInput();
  g_input.Reset();
  g_redraw_wanted = false;
  return true;
}

void Close() {
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  SDL_Quit();
}

void Present(const uint8_t* screen) {
  if (!g_window) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(g_texture, nullptr, &pixels, &pitch) != 0) Fail("cannot update the window");
  ScreenToArgb(screen, pixels, pitch);
  SDL_UnlockTexture(g_texture);
  Redraw();
}

bool TakeMouseEvent(MouseEvent* event) {
  if (!g_window) return false;
  Drain();
  // nothing to do until input arrives, and every change is already shown:
  // sleep in SDL, redrawing when the window is exposed meanwhile
  while (!g_input.HasMouseEvent() && !g_input.HasKey()) {
    SDL_Event waited;
    if (!SDL_WaitEvent(&waited)) Fail("cannot wait for input");
    Take(waited);
    Drain();
  }
  return g_input.TakeMouseEvent(event);
}

bool TakeKey(int* key) {
  if (!g_window) return false;
  Drain();
  return g_input.TakeKey(key);
}

void MoveMouse(int x, int y) {
  if (!g_window) return;
  // what SDL already holds happened before the move
  Drain();
  // the middle of the screen pixel, in window coordinates
  int window_x = 0, window_y = 0;
  SDL_RenderLogicalToWindow(g_renderer, x + 0.5f, y + 0.5f, &window_x, &window_y);
  SDL_WarpMouseInWindow(g_window, window_x, window_y);
  g_input.MovedMouse(x, y);
}

void CloseMouse() { g_input.CloseMouse(); }

}  // namespace backend
