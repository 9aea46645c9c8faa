// The --plain and --color options of the commands that draw in colour.
#pragma once

#include <string>

#include "objtool/command_line.h"

// Whether a command's output is in colour: never with --plain, else as
// --color says, by default only on a terminal that wants it. False with
// *error when --color is none of auto, always and never.
bool WantsColour(const CommandArgs& args, const Streams& io, bool* colour, std::string* error);
