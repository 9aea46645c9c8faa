#include "sdl/x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler g_error_handler = nullptr;  // the one before ours
XIOErrorHandler g_io_error_handler = nullptr;  // the one before ours
Display* g_window_display = nullptr;  // the window's connection
void (*g_lost)(const std::string& reason) = nullptr;

int DropWakeupToGoneWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_error_handler ? g_error_handler(display, error) : 0;
}

// Xlib calls it first when a connection breaks, in place of its own line.
// Another connection (SDL's second one, a message box's) is left to the
// handler before.
int ReportLostConnection(Display* display) {
  if (display != g_window_display)
    return g_io_error_handler ? g_io_error_handler(display) : 0;
  void (*lost)(const std::string&) = g_lost;
  g_lost = nullptr;  // the calls that fail after it add nothing
  if (lost) lost(std::string("lost the connection to the X display ") + DisplayString(display));
  return 0;
}

// Xlib calls it then, in place of exit(1): the connection is left dead.
void KeepRunning(Display*, void*) {}

}  // namespace

void DropWakeupErrors() {
  if (!g_error_handler) g_error_handler = XSetErrorHandler(DropWakeupToGoneWindow);
}

void SurviveLostConnection(SDL_Window* window, void (*lost)(const std::string& reason)) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_lost = lost;
  g_window_display = info.info.x11.display;
  // one handler for every connection; set after SDL's start, so that it is
  // this one whatever SDL put in place
  const XIOErrorHandler before = XSetIOErrorHandler(ReportLostConnection);
  if (before != ReportLostConnection) g_io_error_handler = before;
  XSetIOErrorExitHandler(g_window_display, KeepRunning, nullptr);
}

void ForgetLostConnection() {
  g_window_display = nullptr;
  g_lost = nullptr;
}
