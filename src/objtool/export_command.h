// objtool export: the store's pictures as an indexed PNG image, with a
// sprite sheet's description beside it if asked.
#pragma once

#include "objtool/command_line.h"

extern const char* const kExportHelp;

int RunExport(const CommandArgs& args, const Streams& io);
