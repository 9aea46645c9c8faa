// objedit's command line: the store to edit, how it was started, and
// --help and --version, which are answered without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

constexpr int kObjeditExitUsage = 2;
// ReadCommandLine's answer when objedit is to open its window.
constexpr int kObjeditOpenWindow = -1;

// What objedit opens its window on.
struct ObjeditStart {
  std::string store = "objects";  // the store's path: FILE, FOLDER/objects or ./objects
  bool desktop = false;           // started from the desktop entry (--desktop)
};

// Reads the arguments after the program's name. Gives kObjeditOpenWindow
// with *start filled when objedit is to open its window; otherwise the exit
// status: 0 for --help (-h) and --version, printed on `out`, and
// kObjeditExitUsage for an unknown option or more than one FILE, with one
// usage line on `err`; 1 with one line on `err` for a store no save could
// reach (its path goes through a file, say) or replace (a FIFO or a device
// stands in its place). With --desktop and no FILE the
// store is objects in `home`, the user's home folder.
int ReadCommandLine(const std::vector<std::string>& args, const std::string& home,
                    ObjeditStart* start, std::ostream& out, std::ostream& err);
