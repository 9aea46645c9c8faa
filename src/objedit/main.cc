// objedit: paints the pictures of the wall, floor and player objects and
// keeps them in a store file, "objects" in the working directory unless it
// is given another.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/stop_signals.h"
#include "screens/flow.h"
#include "screens/objedit_lines.h"
#include "screens/way_out.h"
#include "store/store_in_git.h"
#include "objedit/objedit_command_line.h"

namespace {

// "objedit — /full/path/of/the/store": the window says where the pictures go.
std::string WindowTitle(const std::string& store) {
  if (store[0] == '/') return "objedit — " + store;
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    // a working directory removed or out of reach: the name is all there is
    if (errno != ERANGE) return "objedit — " + store;
    buffer.resize(buffer.size() * 2);
  }
  std::string folder = buffer.data();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return "objedit — " + folder + store;
}

// The user's home folder: $HOME, else the password database's; empty when
// neither says.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

int main(int argc, char** argv) {
  ObjeditStart start;
  const int answer = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), HomeFolder(),
                                     &start, std::cout, std::cerr);
  if (answer != kObjeditOpenWindow) return answer;
  // the user's character set, so that the window system takes the title
  // (a UTF-8 dash and path) as text rather than as Latin-1 bytes
  std::setlocale(LC_CTYPE, "");
  backend::SetWindowTitle(WindowTitle(start.store));
  // a logout, a closed terminal or Ctrl+C ends the screens as a key would
  CatchStopSignals();
  // the screens run until the flow ends; this is the program's one way out
  const Ending ending = RunFlow(start.store);
  const int status = LeaveProgram(ending, start.desktop);
  // after a save, a clone whose git would merge the store line by line is told, once
  if (ending.saved_kind >= 0) {
    const StoreInGit git = CheckStoreInGit(start.store);
    if (git.kind != StoreInGit::kFine) std::cerr << NoteLine(StoreInGitReason(start.store, git)) << '\n';
  }
  return status;
}
