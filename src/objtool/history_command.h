// objtool history and objtool restore as commands: their help and their
// arguments, over the history's listing and restore in history_commands.
#pragma once

#include "objtool/command_line.h"

extern const char* const kHistoryHelp;
extern const char* const kRestoreHelp;

int RunHistoryCommand(const CommandArgs& args, const Streams& io);
int RunRestoreCommand(const CommandArgs& args, const Streams& io);
