// objtool check: each store read as the editor reads it, its problems on
// lines of their own; exits 0, 1 or 2 as the problems and failures say.
#pragma once

#include "objtool/command_line.h"

extern const char* const kCheckHelp;

int RunCheck(const CommandArgs& args, const Streams& io);
