// objtool show: the store's pictures in the terminal, in colour or as hex
// digits, with what check finds wrong with a damaged store first.
#pragma once

#include "objtool/command_line.h"

extern const char* const kShowHelp;

int RunShow(const CommandArgs& args, const Streams& io);
