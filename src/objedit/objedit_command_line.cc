#include "objedit/objedit_command_line.h"

#include "objedit_version.h"

namespace {

constexpr const char* kUsage = "objedit [--help | --version]";

constexpr const char* kHelp =
    "Usage: objedit [--help | --version]\n"
    "Paints the 16 x 12 pictures of a little game's wall, floor and player in a\n"
    "window, with the mouse, and keeps all three in the file \"objects\" in the\n"
    "working directory. Without arguments it opens its window on the main menu.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "\"man objedit\" tells more; objtool(1) works on \"objects\" without a display.\n";

}  // namespace

int AnswerCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const bool help = args[0] == "--help" || args[0] == "-h";
  const bool version = args[0] == "--version";
  if (args.size() == 1 && help) {
    out << kHelp;
    return 0;
  }
  if (args.size() == 1 && version) {
    out << "objedit " << OBJEDIT_VERSION << '\n';
    return 0;
  }
  // the first argument that cannot stand where it is
  const std::string& unexpected = help || version ? args[1] : args[0];
  err << "objedit: unexpected argument \"" << unexpected << "\"; usage: " << kUsage << '\n';
  return kObjeditExitUsage;
}
