/*
 * Turns the program's arguments into the store to edit, or into an exit status when no window is
 * to open. A lone help or version request is answered first. Otherwise the arguments are sorted
 * into options and at most one FILE, the store's path is worked out from them, and that path is
 * tested against the file system. *start may already be changed when a later argument or test
 * fails, so it counts only together with kObjeditOpenWindow.
 */
#include "objedit/objedit_command_line.h"

#include <sys/stat.h>

#include "objedit_version.h"
#include "store/store.h"
#include "store/store_paths.h"

namespace {

constexpr const char* kUsage = "objedit [--desktop] [FILE] | --help | --version";

constexpr const char* kHelp =
    "Usage: objedit [--desktop] [FILE]\n"
    "       objedit --help | --version\n"
    "Paints the 16 x 12 pictures of a little game's wall, floor and player in a\n"
    "window, with the mouse, and keeps all three in the store FILE: a file of\n"
    "576 numbers, \"objects\" in FILE when FILE is a folder or ends in \"/\".\n"
    "Without FILE the store is \"objects\" in the working directory. It opens\n"
    "its window on the main menu.\n"
    "\n"
    "Options:\n"
    "      --desktop  started from the desktop: without FILE the store is\n"
    "                 ~/objects, and what objedit says on ending is also shown\n"
    "                 in a message box\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "\"man objedit\" tells more; objtool(1) works on a store without a display.\n";

int Usage(const std::string& unexpected, std::ostream& err) {
  err << "objedit: unexpected argument \"" << unexpected << "\"; usage: " << kUsage << '\n';
  return kObjeditExitUsage;
}

}  // namespace

int ReadCommandLine(const std::vector<std::string>& args, const std::string& home,
                    ObjeditStart* start, std::ostream& out, std::ostream& err) {
  // Only the first argument is looked at here: "--desktop --help" reaches the loop below, where
  // --help is an unknown option.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version")) {
    if (args.size() > 1) return Usage(args[1], err);
    if (args[0] == "--version") {
      out << "objedit " << OBJEDIT_VERSION << '\n';
    } else {
      out << kHelp;
    }
    return 0;
  }
  std::vector<std::string> files;
  bool options = true;  // until "--"
  for (const std::string& arg : args) {
    // After the first "--" a name may begin with a dash, so "-- --desktop" takes --desktop as
    // FILE. A lone "-" is a FILE even before it.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--desktop") {
      start->desktop = true;
    } else if ((options && arg.size() > 1 && arg[0] == '-') || arg.empty() || !files.empty()) {
      // an option not known here, a name that names nothing, or a second FILE
      return Usage(arg, err);
    } else {
      files.push_back(arg);
    }
  }
  if (!files.empty()) {
    start->store = StoreOfArgument(files[0]);
  } else if (start->desktop && !home.empty()) {
    // A home of "/" gives "/objects", not "//objects".
    start->store = home.back() == '/' ? home + kStoreName : home + "/" + kStoreName;
  } else {
    start->store = kStoreName;
  }
  // a store no save could reach (a path through a file, a ".." out of a
  // missing folder) is refused before anything is painted or kept
  std::string canonical;
  Failure failure;
  // Called for its verdict alone: start->store keeps the path as built above, not the canonical
  // one.
  if (!CanonicalStorePath(start->store, &canonical, &failure)) {
    err << "objedit: " << PathAndReason(failure) << '\n';
    return 1;
  }
  // nor is a FIFO or a device in the store's place, which no save replaces
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes. When stat fails, as for a
  // store not made yet, the window still opens.
  if (stat(start->store.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const Failure refused = MakeFailure(Step::kNotRegular, start->store);
    err << "objedit: " << PathAndReason(refused) << "; objedit" << StoreArgument(start->store)
        << " works" << OnceMovedAside(start->store) << '\n';
    return 1;
  }
  return kObjeditOpenWindow;
}
