#include "objtool/git/git_fixtures.h"

#include "objtool/tool_fixtures.h"

namespace {

// Every git setting inside the test's folder, objtool on PATH as the
// driver's command names it.
const char* const kGitEnvironment =
    "set -e\n"
    "export HOME=\"$PWD/home\" XDG_CONFIG_HOME=\"$PWD/home/.config\" GIT_CONFIG_NOSYSTEM=1 "
    "GIT_CONFIG_GLOBAL=\"$PWD/home/.gitconfig\" GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t "
    "GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t GIT_EDITOR=true "
    "XDG_STATE_HOME=\"$PWD/home/state\"\n"
    "PATH=\"$(dirname \"$OBJTOOL\"):$PATH\"\n";

}  // namespace

ProgramRun Git(const std::string& script, const std::string& folder) {
  return Shell(std::string(kGitEnvironment) + script, folder);
}

