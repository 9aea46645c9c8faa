// The one way out of the program, which objedit's main takes with the end
// that the flow returns.
#pragma once

#include "screens/next.h"

// Releases the mouse, gives the text console back, prints the ending's
// message (when not empty) as one line on standard error and returns its
// status, for main to return. Started from the desktop (`desktop`), where
// nobody reads standard error, it also shows the message in a box and
// returns once that is dismissed; a stop signal while the box is up ends
// the box and returns 128 plus the signal, and after one that ended the
// screens no box is shown.
int LeaveProgram(const Ending& ending, bool desktop = false);
