// What the SDL backend adds to the verbs of display/backend.h: a failure of
// the window after it opened, kept as a value. Open gives its own reason.
#pragma once

#include <string>

namespace sdl_backend {

// The step that failed ("cannot show the window") and SDL's reason; the
// line for the user is "objedit: STEP: REASON".
struct Failure {
  std::string step;
  std::string reason;
};

// Whether the window failed since it last opened, and how. From the failure
// on, the backend shows nothing more, takes no input and never waits; the
// failure stays known after Close, until the next Open.
bool Failed(Failure* failure);

}  // namespace sdl_backend
