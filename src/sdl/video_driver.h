// Which SDL video driver the window backend asks for: the one decision
// about where the screen is shown, kept in one place; and starting it with
// a reason a user can act on when it cannot start.
#pragma once

#include <string>

// `requested` is the user's SDL_VIDEODRIVER (nullptr or empty when unset;
// SDL takes a comma-separated list), `display` and `wayland_display` the
// user's DISPLAY and WAYLAND_DISPLAY (either may be null). Sets `driver` to
// the driver to ask SDL for: X11 when an X display is set or a Wayland
// desktop runs (it runs X programs through XWayland), the console's KMS/DRM
// otherwise, or "" when SDL_VIDEODRIVER stands as it is. False, with a
// reason for the user, when the request names any driver but x11, wayland
// and kmsdrm, the drivers that show a picture (SDL's "dummy" and
// "offscreen" show nothing; an unknown name may end in them): objedit
// would run on unseen.
bool ChooseVideoDriver(const char* requested, const char* display, const char* wayland_display,
                       std::string* driver, std::string* reason);

// SDL_Init with standard error caught. When the X server refuses the
// connection (a wrong or unreadable XAUTHORITY), Xlib prints the server's
// reason there, and SDL's own error is then only "x11 not available": the
// caught line is the reason to give. On success what was caught is passed
// on unchanged.
bool InitVideo(const std::string& driver, std::string* reason);
