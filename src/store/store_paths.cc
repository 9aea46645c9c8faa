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
      if (errno == ENOENT) break;  // a new file; its folder is checked later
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

bool CanonicalStorePath(const std::string& path, std::string* canonical, Failure* failure) {
  std::string target;
  if (!ResolveLinks(path, &target, failure)) return false;
  const std::string name = BaseName(target);
  if (name.empty() || name == "." || name == "..") {
    *failure = MakeFailure(Step::kIsDirectory, path);
    return false;
  }
  char folder[PATH_MAX];
  if (!realpath(DirName(target).c_str(), folder)) {
    *failure = MakeFailure(Step::kFolder, path, errno);
    return false;
  }
  const std::string dir = folder;
  *canonical = (dir == "/" ? "" : dir) + "/" + name;
  return true;
}

std::string StoreArgument(const std::string& name) {
  if (name == kStoreName) return "";
  const std::string store = !name.empty() && name[0] == '-' ? "./" + name : name;
  const bool plain = store.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789_-+=.,:/@%") == std::string::npos;
  if (plain) return " " + store;
  std::string quoted = " '";
  for (char c : store) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
