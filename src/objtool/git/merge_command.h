// objtool merge: git's merge driver for the store, a three-way merge cell
// by cell of all three pictures, written into OURS through the safe save.
#pragma once

#include "objtool/command_line.h"

extern const char* const kMergeHelp;

int RunMerge(const CommandArgs& args, const Streams& io);
