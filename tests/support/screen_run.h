// Runs screens in this process over the headless backend, and hands back
// what they returned, how the program would end and what they left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "screens/next.h"
#include "store/store.h"

struct ScreenRun {
  Next next;               // what the body returned
  int status = -1;         // what main would return; -1 when the body handed on to a screen
  bool mouse_closed = false;
  bool text_mode = false;  // the screen was given back when it ended
  int steps_left = 0;      // script steps not taken
  bool ran_out = false;    // the script ran out, or its key was never taken
  std::vector<uint8_t> screen;  // the 640 x 480 screen as it was left
  std::string calls;       // the calls made (the call log), one per line
  std::string error_output;  // what was written on standard error meanwhile
  std::vector<headless::Message> boxes;  // the message boxes shown, in order

  const uint8_t* pixels() const { return screen.data(); }
  // Whether the body ended the program rather than handing on to a screen.
  bool ended() const { return next.screen == Next::kEnd; }
  // The lines of `calls` from the first one that starts with `prefix` on.
  std::string CallsFrom(const std::string& prefix) const;
};

using ScreenBody = std::function<Next()>;

// Sets the script and runs `body`, a screen, and when it returns the end,
// the program's way out with it, as main takes it (as started from the
// desktop, with `desktop`). The screen starts as the runs before left it,
// all 0 once a body opens the graphics mode.
ScreenRun RunScreen(const std::vector<headless::Step>& script, const ScreenBody& body,
                    bool desktop = false);

// The same, following the flow from what `body` returns up to the end.
ScreenRun RunFlowFrom(const std::vector<headless::Step>& script, const ScreenBody& body);

// The whole program as objedit's main runs it on `store`: start-up, the
// main menu and the screens after it, then the way out.
ScreenRun RunProgram(const std::vector<headless::Step>& script,
                     const std::string& store = kStoreName, bool desktop = false);
