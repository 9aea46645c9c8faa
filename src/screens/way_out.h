// The one way out of the program that every screen takes.
#pragma once

#include <string>

// Releases the mouse, gives the text console back, prints `message` (when
// not empty) as one line on standard error and ends with `status`.
[[noreturn]] void LeaveProgram(int status, const std::string& message = "");

// The way out once the screen was lost: status 1 and why.
[[noreturn]] void LeaveLostScreen();
