// objtool import: a PNG picture, or a sheet of all three, saved in the
// store through the editor's safe save.
#pragma once

#include "objtool/command_line.h"

extern const char* const kImportHelp;

int RunImport(const CommandArgs& args, const Streams& io);
