// objtool level: the store's pictures drawn together as a level from a
// text map, as a PNG image or in the terminal, once or again at every
// change of the store and of the picture being edited.
#pragma once

#include "objtool/command_line.h"

extern const char* const kLevelHelp;
extern const std::vector<OptionSpec> kLevelOptions;

int RunLevel(const CommandArgs& args, const Streams& io);
