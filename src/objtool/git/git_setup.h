// objtool git-setup: the .gitattributes line and the git config lines that
// make git merge and diff the store through objtool; printed, or with
// --write put into the repository of the working directory.
#pragma once

#include "objtool/command_line.h"

extern const char* const kGitSetupHelp;

int RunGitSetup(const CommandArgs& args, const Streams& io);
