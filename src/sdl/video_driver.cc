#include "sdl/video_driver.h"

#include <strings.h>

namespace {

// SDL's drivers that draw into memory only.
bool ShowsNothing(const std::string& name) {
  return strcasecmp(name.c_str(), "dummy") == 0 || strcasecmp(name.c_str(), "offscreen") == 0;
}

// The drivers that show a picture: X (also through XWayland), Wayland and
// the console's KMS/DRM. Any other name may end in no window at all.
bool ShowsAPicture(const std::string& name) {
  return strcasecmp(name.c_str(), "x11") == 0 || strcasecmp(name.c_str(), "wayland") == 0 ||
         strcasecmp(name.c_str(), "kmsdrm") == 0;
}

}  // namespace

bool ChooseVideoDriver(const char* requested, const char* display, const char* wayland_display,
                       std::string* driver, std::string* reason) {
  if (!requested || !*requested) {
    // Left to itself SDL falls back to its offscreen driver when no display
    // is reachable, so the choice is always made here.
    const bool desktop = (display && *display) || (wayland_display && *wayland_display);
    *driver = desktop ? "x11" : "kmsdrm";
    return true;
  }
  const std::string list = requested;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
    if (ShowsNothing(name)) {
      *reason = "SDL_VIDEODRIVER names \"" + name + "\", a driver that shows no window";
      return false;
    }
    if (!ShowsAPicture(name)) {
      *reason = "SDL_VIDEODRIVER names \"" + name +
                "\", which is not x11, wayland or kmsdrm, the drivers that show a picture";
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  driver->clear();  // the user's choice stands
  return true;
}
