// The desktop's box with objedit's last message, for a user who started
// it from a launcher and reads no standard error.
//
// SDL shows the box from a process of its own (and its X driver from one
// more), so the box runs in a child process group that objedit ends whole:
// a stop signal while it is up ends the box at once, and the box ends with
// objedit however objedit ends, kill -9 included.
#pragma once

#include <string>

// Shows `text` in a box, its lines broken to fit the screen, and returns
// once it is dismissed (true). False when it could not be shown, or when a
// stop signal came meanwhile (StopSignal() says which): the box is gone
// then. Shows nothing once a stop signal was caught.
bool ShowMessageBox(const std::string& text, bool error);
