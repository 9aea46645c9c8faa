// The words restore uses where a choice is left to its user, in the words
// of the place it runs in: objtool's options on a console, the page's Put
// back form in a browser. Exactly one implementation is linked
// (restore_hints_console.cc, or src/web/page_hints.cc).
#pragma once

#include <string>

// The line for the entry `entry`, a picture that was never given a kind,
// put back without a kind chosen: where to choose one.
std::string NoKindLine(const std::string& entry);
