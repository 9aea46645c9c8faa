// objtool diff: the pictures that differ between two stores, side by side
// with the changed cells marked; exits as diff(1) does.
#pragma once

#include "objtool/command_line.h"

extern const char* const kDiffHelp;

int RunDiff(const CommandArgs& args, const Streams& io);
