// A log of the drawing and input calls made, for tests that check the order of
// drawing and of the ways out. Off (and free) unless a log is given.
#pragma once

#include <string>

// Every later call appends one line such as "gl_line 0 1 79 1 9".
// nullptr stops recording.
void SetCallLog(std::string* log);
