#include "store/store_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "store/store.h"

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FollowLinks(const std::string& path, std::string* target, int* error) {
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      // nothing there (a new file, or a folder missing or a file on its
      // way): no link to follow; writing it says what is wrong
      if (errno == ENOENT || errno == ENOTDIR) break;
      *error = errno;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) {
      *error = ELOOP;
      return false;
    }
    std::vector<char> buffer(static_cast<size_t>(st.st_size) + 256);
    const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) == buffer.size()) {
      *error = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    const std::string link(buffer.data(), static_cast<size_t>(n));
    current = link[0] == '/' ? link : DirName(current) + "/" + link;
  }
  *target = current;
  return true;
}

bool ResolveLinks(const std::string& path, std::string* target, Failure* failure) {
  int error = 0;
  if (FollowLinks(path, target, &error)) return true;
  *failure = MakeFailure(Step::kLink, path, error);
  return false;
}

namespace {

// `folder` with its links and "." or ".." resolved as far as it exists;
// the parts that do not exist (yet) follow as written. False with errno
// when it cannot be looked into, or names no folder the system could
// reach: a path through a file (ENOTDIR), or a ".." out of a folder that is
// missing (ENOENT), which a save of it fails on and whose history would be
// another store's.
bool ResolveFolder(const std::string& folder, std::string* resolved, int* error) {
  std::vector<std::string> missing;  // the innermost first
  std::string existing = folder;
  char found[PATH_MAX];
  while (!realpath(existing.c_str(), found)) {
    if (errno != ENOENT || existing == "/" || existing == ".") {
      *error = errno;
      return false;
    }
    missing.push_back(BaseName(existing));
    existing = DirName(existing);
  }
  struct stat st;
  if (stat(found, &st) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = ENOTDIR;
    return false;
  }
  std::string path = found;
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    if (part->empty() || *part == ".") continue;
    if (*part == "..") {
      *error = ENOENT;
      return false;
    }
    path += (path == "/" ? "" : "/") + *part;
  }
  *resolved = path;
  return true;
}

}  // namespace

bool CanonicalStorePath(const std::string& path, std::string* canonical, Failure* failure) {
  std::string target;
  int error = 0;
  // a link that cannot be followed (a loop) is the store as named: its
  // save fails, and its picture is still kept
  if (!FollowLinks(path, &target, &error)) target = path;
  const std::string name = BaseName(target);
  if (name.empty() || name == "." || name == "..") {
    *failure = MakeFailure(Step::kIsDirectory, path);
    return false;
  }
  std::string dir;
  if (!ResolveFolder(DirName(target), &dir, &error)) {
    const char* why = error == ENOTDIR ? "its path goes through a file"
                      : error == ENOENT ? "its path goes back out of a missing folder"
                                        : "";
    *failure = MakeFailure(Step::kFolder, path, error, why);
    return false;
  }
  *canonical = (dir == "/" ? "" : dir) + "/" + name;
  return true;
}

std::string StoreOfArgument(const std::string& file) {
  if (file.empty()) return file;  // names nothing; opening it says so
  const std::string last = BaseName(file);
  struct stat st;
  const bool folder = last.empty() || last == "." || last == ".." ||
                      (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  if (!folder) return file;
  return file.back() == '/' ? file + kStoreName : file + "/" + kStoreName;
}

std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() &&
                     text.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789_-+=.,:/@%") == std::string::npos;
  if (plain) return text;
  // a control character stays on its line, escaped
  if (HoldsControl(text)) return ShownPath(text);
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string StoreArgument(const std::string& name) {
  if (name == kStoreName) return "";
  return " " + ShellWord(!name.empty() && name[0] == '-' ? "./" + name : name);
}

std::string RestoreCommandFor(const std::string& entry, const std::string& store) {
  return "objtool restore " + ShellWord(EntryStamp(entry)) + StoreArgument(store);
}

bool NoSaveReplaces(const Failure& failure) {
  return failure.step == Step::kNotRegular;
}

std::string OnceMovedAside(const std::string& store) {
  return " once " + ShownPath(store) + " is moved aside, since a save replaces only a regular file";
}
