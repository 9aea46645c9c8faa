/*
 * Gives each ScopedTempDir one mkdtemp folder holding work, home and state, then points the
 * environment and the working directory into it. Both belong to the whole process, so nested
 * objects must end in reverse order, each putting back what it found. Failures in set-up and in
 * the OrDie helpers abort through Die; the destructor only reports a failed chdir and goes on.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Reads errno, so call it straight after the failure; abort runs no destructors, so a live
// temporary folder stays behind.
[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "test support: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  // make read-only folders left by permission tests removable again
  chmod(path, 0700);
  return remove(path);
}

int MakeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
  (void)st;
  return 0;
}

}  // namespace

ScopedTempDir::ScopedTempDir() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) Die("getcwd");
  old_cwd_ = cwd;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/objedit-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) Die("mkdtemp " + pattern);
  top_ = buf.data();
  path_ = top_ + "/work";
  home_ = top_ + "/home";
  state_ = top_ + "/state";
  for (const std::string& folder : {top_, path_, home_, state_}) {
    // top_ exists already, hence EEXIST; mkdtemp made it 0700 and the umask can narrow mkdir's
    // mode, so chmod sets both right.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) Die("mkdir " + folder);
    chmod(folder.c_str(), 0755);  // others (an unprivileged test user) may enter
  }
  // The flag tells an unset variable from an empty one, so that the destructor unsets only the
  // former.
  if (const char* home = std::getenv("HOME")) {
    had_home_ = true;
    old_home_ = home;
  }
  if (const char* state = std::getenv("XDG_STATE_HOME")) {
    had_state_ = true;
    old_state_ = state;
  }
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
  if (chdir(path_.c_str()) != 0) Die("chdir " + path_);
}

ScopedTempDir::~ScopedTempDir() {
  if (chdir(old_cwd_.c_str()) != 0) std::perror("test support: chdir back");
  if (had_home_) {
    setenv("HOME", old_home_.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  if (had_state_) {
    setenv("XDG_STATE_HOME", old_state_.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  RemoveTree(top_);
}

void RemoveTree(const std::string& path) {
  // The first walk opens folders up; the second goes depth first, since a folder must be empty to
  // be removed.
  nftw(path.c_str(), MakeWritable, 16, FTW_PHYS);
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ScopedTempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string ReadFileOrDie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("open " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileOrDie(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Die("create " + path);
  out << content;
  // Without the flush, a late write error would pass unnoticed in the destructor.
  if (!out.flush()) Die("write " + path);
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}
