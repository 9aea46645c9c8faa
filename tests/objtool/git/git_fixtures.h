// git run inside a test's folder, for the tests of objtool as git's merge
// driver and of its set-up.
#pragma once

#include <string>

#include "support/run_program.h"

// Runs the shell script in `folder` with every git setting inside it
// (HOME, the global configuration, the history's state folder) and the
// objtool under test on PATH, as the driver's command names it; "set -e".
ProgramRun Git(const std::string& script, const std::string& folder);
