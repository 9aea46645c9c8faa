#include "sdl/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <vector>

namespace {

XIOErrorHandler g_io_error_handler = nullptr;  // the one before ours
Display* g_window_display = nullptr;  // the window's connection
void (*g_lost)(const std::string& reason) = nullptr;

// Xlib calls it first when a connection breaks, in place of its own line.
// Another connection is left to the handler before, which ends the process,
// as that connection's own exit would after a return. None is in use while
// the window is shown (see the header); a message box comes only after.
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

bool UseWindowConnection(SDL_Window* window, void (*lost)(const std::string& reason)) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  g_lost = lost;
  g_window_display = info.info.x11.display;
  // one handler for every connection; set after SDL's start, so that it is
  // this one whatever SDL put in place
  const XIOErrorHandler before = XSetIOErrorHandler(ReportLostConnection);
  if (before != ReportLostConnection) g_io_error_handler = before;
  XSetIOErrorExitHandler(g_window_display, KeepRunning, nullptr);
  return true;
}

void ForgetWindowConnection() {
  g_window_display = nullptr;
  g_lost = nullptr;
}

void WaitForConnection(std::initializer_list<int> wake_fds) {
  if (!g_window_display) return;
  // SDL's requests reach the server before the sleep; a dead connection is
  // found here, or by the read after the wait
  XFlush(g_window_display);
  if (XEventsQueued(g_window_display, QueuedAlready) > 0 ||
      SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
    return;
  std::vector<pollfd> polled{pollfd{ConnectionNumber(g_window_display), POLLIN, 0}};
  for (int fd : wake_fds)
    if (fd >= 0) polled.push_back(pollfd{fd, POLLIN, 0});
  poll(polled.data(), polled.size(), -1);
}
