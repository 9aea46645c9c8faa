// The save: the store is replaced through a new file and a rename, under a
// lock on its folder, so that at every instant it is either the complete
// old store or the complete new one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "store/store.h"

namespace {

// A file descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Gives up the descriptor, for a close whose result is checked.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string Reason(int error_number) { return std::strerror(error_number); }

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file a save must replace, so
// that a link stays a link and its target gets the new content. The
// target need not exist yet.
bool ResolveLinks(const std::string& path, std::string* target, std::string* error) {
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a new store; its folder is checked later
      *error = "could not look up " + path + ": " + Reason(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) {
      *error = "could not follow the link " + path + ": " + Reason(ELOOP);
      return false;
    }
    std::vector<char> buffer(static_cast<size_t>(st.st_size) + 256);
    ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) == buffer.size()) {
      *error = "could not follow the link " + path + ": " + Reason(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    std::string link(buffer.data(), static_cast<size_t>(n));
    current = link[0] == '/' ? link : DirName(current) + "/" + link;
  }
  *target = current;
  return true;
}

bool WriteAll(int fd, const std::string& text, const std::string& path, std::string* error) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "could not write " + path + ": " + Reason(n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// fsync and close, both checked; a failed fsync is final.
bool SyncAndClose(UniqueFd& file, const std::string& path, std::string* error) {
  if (fsync(file.get()) != 0) {
    *error = "could not flush " + path + " to disk: " + Reason(errno);
    return false;
  }
  if (close(file.release()) != 0) {  // the descriptor is gone even when this fails
    *error = "could not close " + path + ": " + Reason(errno);
    return false;
  }
  return true;
}

// Removes the new files of saves that were killed before their rename.
// Under the lock no other save can be writing one.
void RemoveLeftoverFiles(int dir, const std::string& prefix) {
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (!entries) {
    close(listing);
    return;
  }
  while (struct dirent* entry = readdir(entries)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
      unlinkat(dir, entry->d_name, 0);  // best effort: a leftover harms nothing
    }
  }
  closedir(entries);
}

// Gives the new file the old store's owner (where the process may) and
// permission bits.
bool CopyOwnerAndMode(int file, const struct stat& old, const std::string& path,
                      std::string* error) {
  if (fchown(file, old.st_uid, old.st_gid) != 0) {
    if (fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // keep our own owner and group: the process may not give files away
    }
  }
  if (fchmod(file, old.st_mode & 07777) != 0) {
    *error = "could not set the permissions of " + path + ": " + Reason(errno);
    return false;
  }
  return true;
}

// For a folder that refuses new files while the store itself is writable:
// the new text is written over the old from the start, then the store is
// cut to its length and flushed. Not atomic, but every step is checked;
// the text is written before the cut so that a new text shorter than the
// old reads complete even if the cut never happens.
bool RewriteInPlace(int dir, const std::string& name, const std::string& text,
                    const std::string& path, std::string* error) {
  UniqueFd out(openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (out.get() < 0) {
    *error = "could not write " + path + ": " + Reason(errno);
    return false;
  }
  if (!WriteAll(out.get(), text, path, error)) return false;
  if (ftruncate(out.get(), static_cast<off_t>(text.size())) != 0) {
    *error = "could not write " + path + ": " + Reason(errno);
    return false;
  }
  return SyncAndClose(out, path, error);
}

// The save of the store at `path`: `edit` turns the old pictures (all 0
// for a missing store) into the new ones.
bool Save(const std::string& path, const std::function<void(StorePictures&)>& edit,
          std::string* error) {
  std::string target;
  if (!ResolveLinks(path, &target, error)) return false;
  const std::string name = BaseName(target);
  if (name.empty()) {
    *error = path + " is a directory";
    return false;
  }

  // lock the folder, which the rename does not replace, until the end
  UniqueFd dir(open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    *error = "could not open the folder of " + path + ": " + Reason(errno);
    return false;
  }
  int locked;
  do {
    locked = flock(dir.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    *error = "could not lock the folder of " + path + ": " + Reason(errno);
    return false;
  }

  // read the old store under the lock, through a read-only open
  StorePictures pictures{};
  struct stat old;
  UniqueFd in(openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  const bool exists = in.get() >= 0;
  if (!exists && errno != ENOENT) {
    *error = "could not read " + path + ": " + Reason(errno);
    return false;
  }
  if (exists) {
    if (fstat(in.get(), &old) != 0) {
      *error = "could not read " + path + ": " + Reason(errno);
      return false;
    }
    if (!S_ISREG(old.st_mode)) {
      *error = path + (S_ISDIR(old.st_mode) ? " is a directory" : " is not a regular file");
      return false;
    }
    // a read-only store is protected, even though a rename would get past it
    if (faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
      *error = errno == EACCES || errno == EPERM ? path + " is read-only"
                                                 : "could not write " + path + ": " + Reason(errno);
      return false;
    }
    StoreReader reader(in.get());
    for (ObjectImage& image : pictures) ReadImage(reader, image);
    if (reader.read_error() != 0) {
      *error = "could not read " + path + ": " + Reason(reader.read_error());
      return false;
    }
    close(in.release());  // only read: its close has nothing to report
  }

  edit(pictures);
  const std::string text = StoreText(pictures);

  // a new file beside the store
  const std::string prefix = "." + name + ".new-";
  RemoveLeftoverFiles(dir.get(), prefix);
  std::string temp;
  UniqueFd out;
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    temp = prefix + std::to_string(getpid()) + "-" + std::to_string(attempt);
    out.reset(openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0664));
    if (out.get() < 0 && errno != EEXIST) break;
  }
  if (out.get() < 0) {
    const int refused = errno;
    if (exists && (refused == EACCES || refused == EPERM)) {
      return RewriteInPlace(dir.get(), name, text, path, error);
    }
    *error = (exists ? "could not create a new file beside " : "could not create ") + path + ": " +
             Reason(refused);
    return false;
  }

  // write, flush and close it, then put it in the store's place
  bool written = WriteAll(out.get(), text, path, error) &&
                 (!exists || CopyOwnerAndMode(out.get(), old, path, error)) &&
                 SyncAndClose(out, path, error);
  if (written && renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    *error = "could not replace " + path + ": " + Reason(errno);
    written = false;
  }
  if (!written) {
    unlinkat(dir.get(), temp.c_str(), 0);
    return false;
  }
  if (fsync(dir.get()) != 0) {
    *error = "could not flush the folder of " + path + " to disk: " + Reason(errno);
    return false;
  }
  return true;  // closing the folder releases the lock
}

}  // namespace

bool RewriteStoreAt(const std::string& path, ObjectKind kind, const ObjectImage& edited,
                    std::string* error) {
  return Save(
      path, [&](StorePictures& pictures) { pictures[static_cast<int>(kind)] = edited; }, error);
}

bool SaveStoreAt(const std::string& path, const StorePictures& pictures, std::string* error) {
  return Save(
      path, [&](StorePictures& old) { old = pictures; }, error);
}

bool RewriteStore(ObjectKind kind, const ObjectImage& edited, std::string* error) {
  return RewriteStoreAt(kStoreName, kind, edited, error);
}
