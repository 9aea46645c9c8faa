// objtool: checks, shows, exports and imports the objects store without a
// display. The commands parse their arguments, do the work through the
// store and the tools' parts, and turn the outcome into an exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "objedit_version.h"

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // also: check found problems
constexpr int kExitUsage = 2;    // also: check could not read the store

constexpr const char* kObjtoolVersion = "objtool (objedit) " OBJEDIT_VERSION;

// Runs objtool with the arguments after the program's name; results go to
// `out`, each error as one line "objtool: ..." to `err`. `out` is a
// terminal when `output_is_terminal` says so.
int RunObjtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool output_is_terminal);
