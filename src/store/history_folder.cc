// The history's folders: the root of all histories, and the folder of one
// store's, found by the store's name and key and checked to be private.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "store/history_files.h"
#include "store/store_history.h"
#include "store/store_paths.h"

namespace {

constexpr const char* kPathFile = "store-path";

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// mkdir -p with mode 0700 for the folders it makes.
bool MakeFolders(const std::string& path, Failure* failure) {
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *failure = MakeFailure(Step::kMakeFolder, part, errno);
      return false;
    }
  }
  struct stat st;
  const int error = stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    *failure = MakeFailure(Step::kMakeFolder, path, error);
    return false;
  }
  return true;
}

// FNV-1a: a short, stable key for a path.
uint64_t PathKey(const std::string& path) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The name of the history folder of the store at `store`, before any
// "-2" of a second store with the same name and key.
std::string FolderBase(const std::string& store) {
  char key[32];
  std::snprintf(key, sizeof key, "-%016llx", static_cast<unsigned long long>(PathKey(store)));
  return BaseName(store).substr(0, 64) + key;
}

// Whether the open folder `dir` at `path` may hold a history: a folder of
// this user's own that no one else may write to.
bool CheckPrivateFolder(int dir, const std::string& path, Failure* failure) {
  struct stat st;
  if (fstat(dir, &st) != 0) {
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  std::string why;
  if (!S_ISDIR(st.st_mode)) {
    why = "not a folder";
  } else if (st.st_uid != geteuid()) {
    why = "it belongs to user " + std::to_string(st.st_uid) + ", not to you";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "others may write to it";
  }
  if (why.empty()) return true;
  *failure = MakeFailure(Step::kUnsafeFolder, path, 0, why);
  return false;
}

// Opens the folder `name` in `at` (a path where `at` is AT_FDCWD) into
// *dir without following a link, and checks that it is private. A missing
// folder is no failure: *dir is then -1.
bool OpenPrivateFolder(int at, const std::string& name, const std::string& path, int* dir,
                       Failure* failure) {
  *dir = -1;
  struct stat st;
  if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    *failure = MakeFailure(Step::kUnsafeFolder, path, 0, "it is a symbolic link");
    return false;
  }
  const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  if (!CheckPrivateFolder(fd, path, failure)) {
    close(fd);
    return false;
  }
  *dir = fd;
  return true;
}

// The text of the store-path file in `dir`, at most a path's length; ""
// when it is missing or not a regular file.
std::string ReadStorePath(int dir) {
  std::string found;
  const int fd = openat(dir, kPathFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return found;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[4096];
    ssize_t n;
    while (found.size() <= PATH_MAX && (n = read(fd, buffer, sizeof buffer)) > 0)
      found.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return found;
}

// Whether a store-path text names a store, one absolute path and a
// newline, whose history has the folder name `base`; other text is damage.
bool NamesStoreOf(const std::string& text, const std::string& base) {
  if (text.size() < 2 || text[0] != '/' || text.back() != '\n') return false;
  const std::string path = text.substr(0, text.size() - 1);
  if (path.find('\n') != std::string::npos || path.find('\0') != std::string::npos) return false;
  return FolderBase(path) == base;
}


}  // namespace

bool HistoryRoot(std::string* root, Failure* failure) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (IsAbsolute(state)) {
    *root = std::string(state) + "/objedit/history";
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    *failure = MakeFailure(Step::kHistory, "", 0, "neither XDG_STATE_HOME nor HOME names a folder");
    return false;
  }
  *root = std::string(home) + "/.local/state/objedit/history";
  return true;
}

StoreHistory::~StoreHistory() {
  if (dir_ >= 0) close(dir_);
}

bool StoreHistory::Open(const std::string& store, bool create, Failure* failure) {
  return OpenFolder(store, create, true, failure);
}

bool StoreHistory::OpenToRead(const std::string& store, Failure* failure) {
  return OpenFolder(store, false, false, failure);
}

bool StoreHistory::OpenFolder(const std::string& store, bool create, bool write_record,
                              Failure* failure) {
  notice_.reset();
  std::string root;
  if (!HistoryRoot(&root, failure)) return false;
  if (create && !MakeFolders(root, failure)) return false;
  int root_dir;
  if (!OpenPrivateFolder(AT_FDCWD, root, root, &root_dir, failure)) return false;
  if (root_dir < 0) {
    if (!create) return true;  // no history yet
    *failure = MakeFailure(Step::kOpen, root, ENOENT);
    return false;
  }
  const std::string base = FolderBase(store);
  const std::string recorded = store + "\n";
  bool opened = false;
  bool failed = false;
  // a folder whose recorded path is another store's is passed over
  for (int candidate = 1; candidate <= 16 && !opened; ++candidate) {
    const std::string name = candidate == 1 ? base : base + "-" + std::to_string(candidate);
    const std::string folder = root + "/" + name;
    const bool made = create && mkdirat(root_dir, name.c_str(), 0700) == 0;
    if (create && !made && errno != EEXIST) {
      *failure = MakeFailure(Step::kMakeFolder, folder, errno);
      failed = true;
      break;
    }
    int dir;
    failed = !OpenPrivateFolder(root_dir, name, folder, &dir, failure);
    if (failed) break;
    if (dir < 0) {
      if (!create) break;  // no history yet
      *failure = MakeFailure(Step::kOpen, folder, ENOENT);
      failed = true;
      break;
    }
    std::string found = ReadStorePath(dir);
    if (found != recorded && !NamesStoreOf(found, base)) {
      // a folder new, or its record missing or damaged: this user's own
      // folder of this store's name and key, written again (a reader
      // takes it as such and leaves the writing to the next writer)
      const EntryContent content{-1, &recorded};
      if (write_record && !WriteNewFile(dir, kPathFile, folder + "/" + kPathFile, content,
                                        static_cast<off_t>(recorded.size()), failure)) {
        close(dir);
        failed = true;
        break;
      }
      if (write_record && !made)
        notice_ = MakeFailure(Step::kPathRewritten, folder + "/" + kPathFile);
      found = recorded;
    }
    if (found == recorded) {
      dir_ = dir;
      folder_ = folder;
      opened = true;
    } else {
      close(dir);
    }
  }
  close(root_dir);
  if (opened || (!failed && !create)) return true;
  if (!failed) *failure = MakeFailure(Step::kHistory, root, 0, "no free folder for " + store);
  return false;
}

