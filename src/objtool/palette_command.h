// objtool palette: the editor's 16 colours as a file for other editors.
#pragma once

#include "objtool/command_line.h"

extern const char* const kPaletteHelp;

int RunPaletteCommand(const CommandArgs& args, const Streams& io);
