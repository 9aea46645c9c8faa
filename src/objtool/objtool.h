// objtool: checks, shows, exports and imports the objects store without a
// display. The commands parse their arguments, do the work through the
// store and the tools' parts, and turn the outcome into an exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "objedit_version.h"
#include "objtool/exit_status.h"

constexpr const char* kObjtoolVersion = "objtool (objedit) " OBJEDIT_VERSION;

// Runs objtool with the arguments after the program's name; results go to
// `out`, each error as one line "objtool: ..." to `err`. `out` is a
// terminal when `output_is_terminal` says so.
int RunObjtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool output_is_terminal);
