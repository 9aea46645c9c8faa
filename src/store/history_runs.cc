#include "store/history_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The start time, in ticks after the boot, of the process whose
// /proc/PID/stat is at `path`; "" when it cannot be read, with *missing
// set when there is no such file.
std::string StartTicks(const std::string& path, bool* missing) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT || errno == ESRCH;
    return "";
  }
  char text[1024];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return "";
  text[n] = '\0';
  // "PID (COMM) STATE ..." where COMM may hold spaces and parentheses; the
  // start time is field 22, the 20th after the last ')'
  const char* at = std::strrchr(text, ')');
  if (!at) return "";
  for (int field = 0; field < 20 && at; ++field) at = std::strchr(at + 1, ' ');
  if (!at) return "";
  const char* end = at + 1;
  while (*end >= '0' && *end <= '9') ++end;
  return end > at + 1 ? std::string(at + 1, end) : "";
}

std::string NameThisRun() {
  bool missing;
  const std::string ticks = StartTicks("/proc/self/stat", &missing);
  return ticks.empty() ? "" : "p" + std::to_string(getpid()) + "s" + ticks;
}

}  // namespace

const std::string& ThisRun() {
  static const std::string run = NameThisRun();
  return run;
}

RunState StateOfRun(const std::string& run) {
  if (run.size() < 4 || run[0] != 'p') return RunState::kUnknown;
  const size_t s = run.find('s');
  if (s == std::string::npos || s < 2 || s + 1 >= run.size()) return RunState::kUnknown;
  const std::string pid = run.substr(1, s - 1);
  const std::string ticks = run.substr(s + 1);
  for (const std::string& number : {pid, ticks})
    for (char c : number)
      if (c < '0' || c > '9') return RunState::kUnknown;
  bool missing;
  const std::string found = StartTicks("/proc/" + pid + "/stat", &missing);
  if (found.empty()) {
    // no such process, where processes can be seen at all
    bool self_missing;
    if (missing && !StartTicks("/proc/self/stat", &self_missing).empty()) return RunState::kGone;
    return RunState::kUnknown;
  }
  return found == ticks ? RunState::kRunning : RunState::kGone;
}
