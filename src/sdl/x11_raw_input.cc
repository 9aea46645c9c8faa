/*
 * Reaches SDL's own X connection through the window and empties its XInput 2 selection on the root
 * window; selections belong to one connection.
 */
#include "sdl/x11_raw_input.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

void StopRawPointerEvents(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads this version first and fails without it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error)) return;
  // an empty mask for the devices SDL chose replaces its selection
  unsigned char none[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask{XIAllMasterDevices, sizeof none, none};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  // Xlib buffers the request; the flush sends it now.
  XFlush(display);
}
