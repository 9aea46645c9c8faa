// objedit: paints the pictures of the wall, floor and player objects and
// keeps them in the file "objects" in the working directory.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/stop_signals.h"
#include "screens/flow.h"
#include "screens/way_out.h"
#include "objedit/objedit_command_line.h"

namespace {

// "objedit — /full/path/of/objects": the window says where the pictures go.
std::string WindowTitle() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    // a working directory removed or out of reach: the name is all there is
    if (errno != ERANGE) return "objedit — objects";
    buffer.resize(buffer.size() * 2);
  }
  std::string folder = buffer.data();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return "objedit — " + folder + "objects";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    return AnswerCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                             std::cerr);
  }
  // the user's character set, so that the window system takes the title
  // (a UTF-8 dash and path) as text rather than as Latin-1 bytes
  std::setlocale(LC_CTYPE, "");
  backend::SetWindowTitle(WindowTitle());
  // a logout, a closed terminal or Ctrl+C ends the screens as a key would
  CatchStopSignals();
  // the screens run until the flow ends; this is the program's one way out
  return LeaveProgram(RunFlow());
}
