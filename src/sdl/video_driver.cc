#include "sdl/video_driver.h"

#include <SDL.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

bool InitVideo(const std::string& driver, std::string* reason) {
  std::fflush(stderr);
  FILE* caught = std::tmpfile();
  const int saved = caught ? dup(STDERR_FILENO) : -1;
  const bool catching = saved >= 0 && dup2(fileno(caught), STDERR_FILENO) >= 0;
  const bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  std::string text;
  if (catching) {
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    std::rewind(caught);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, caught)) > 0) text.append(buffer, n);
  }
  if (saved >= 0) close(saved);
  if (caught) std::fclose(caught);
  if (ok) {
    if (!text.empty()) std::fputs(text.c_str(), stderr);
    return true;
  }
  *reason = SDL_GetError();
  const char* used = driver.empty() ? std::getenv("SDL_VIDEODRIVER") : driver.c_str();
  if (used && strncasecmp(used, "x11", 3) == 0) {
    // the first line Xlib printed, if any
    const size_t start = text.find_first_not_of(" \r\n");
    std::string said;
    if (start != std::string::npos) said = text.substr(start, text.find_first_of("\r\n", start) - start);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      *reason = "no X display: DISPLAY is not set";
    else
      *reason = std::string("cannot connect to the X display ") + display +
                (said.empty() ? std::string() : ": " + said);
  }
  if (reason->empty()) *reason = "unknown SDL error";
  return false;
}
