// Runs a screen, which may end the process, in a child process with the
// headless backend, and hands back how it ended and what it left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"

struct ScreenRun {
  int status = -1;        // exit status; -1 when the child did not exit
  int signal = 0;         // the signal that ended it, if one did
  bool returned = false;  // the body returned instead of ending the program
  int result = 0;         // what the body returned
  bool mouse_closed = false;
  bool text_mode = false;  // the screen was given back when it ended
  int steps_left = 0;      // script steps not taken
  bool ran_out = false;    // the script ran out, or its key was never taken
  std::vector<uint8_t> screen;  // the 640 x 480 screen as it was left
  std::string calls;       // the console calls made, one per line
  std::string error_output;  // what the child wrote on standard error

  const uint8_t* pixels() const { return screen.data(); }
  // The lines of `calls` from the first one that starts with `prefix` on.
  std::string CallsFrom(const std::string& prefix) const;
};

// Sets the script, runs `body` in a child and waits for it. The screen
// starts as this process left it (all 0 unless the test drew on it).
ScreenRun RunScreen(const std::vector<headless::Step>& script, const std::function<void()>& body);

// The same for a screen that returns a result, such as the open dialog.
ScreenRun RunScreenWithResult(const std::vector<headless::Step>& script,
                              const std::function<int()>& body);
