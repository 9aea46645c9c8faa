// The save: the store is replaced through a new file and a rename, under a
// lock on its folder, so that at every instant it is either the complete
// old store or the complete new one; the old store goes to its history
// first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store/store.h"
#include "store/store_paths.h"
#include "store/store_scan.h"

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
// cut to its length and flushed. Not crash-safe (the old store is in the
// history by then), but nothing is changed before the space for the whole
// text is reserved and within the file size limit, so that a full disk or
// a limit leaves the store as it was. The rest of a longer old text is
// overwritten with newlines, so that the store reads as the new one even
// before the cut.
bool RewriteInPlace(int dir, const std::string& name, const std::string& text,
                    const std::string& path, std::string* error) {
  UniqueFd out(openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (out.get() < 0 || fstat(out.get(), &st) != 0) {
    *error = "could not write " + path + ": " + Reason(errno);
    return false;
  }
  const off_t length = static_cast<off_t>(text.size());
  const off_t span = std::max(length, st.st_size);
  if (!FitsFileSizeLimit(span)) {
    *error = "could not write " + path + ": " + Reason(EFBIG) + " (over the file size limit)";
    return false;
  }
  int reserved;
  do {
    reserved = fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, span);
  } while (reserved != 0 && errno == EINTR);
  if (reserved != 0) {
    *error = errno == EOPNOTSUPP
                 ? "could not write " + path + " in place: its file system cannot reserve space"
                 : "could not reserve space for " + path + ": " + Reason(errno);
    return false;
  }
  std::string padded = text;
  padded.append(static_cast<size_t>(span - length), '\n');
  if (!WriteAll(out.get(), padded, path, error)) return false;
  if (ftruncate(out.get(), length) != 0) {
    *error = "could not write " + path + ": " + Reason(errno);
    return false;
  }
  return SyncAndClose(out, path, error);
}

// The command that gives back the newest entry of the history of `path`.
std::string RestoreCommand(const std::string& path) {
  return std::string("objtool restore 1") + (path == kStoreName ? "" : " " + path);
}

void Tell(const SaveSettings& settings, const std::string& line) {
  if (settings.tell) settings.tell(line);
}

std::string Seconds(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// Takes the lock on the store's folder, waiting for another save that
// holds it at most settings.lock_wait, and saying so when it waits.
bool LockFolder(int dir, const std::string& path, const SaveSettings& settings,
                std::string* error) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + settings.lock_wait;
  for (bool waiting = false;; waiting = true) {
    int locked;
    do {
      locked = flock(dir, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return true;
    if (errno != EWOULDBLOCK) {
      *error = "could not lock the folder of " + path + ": " + Reason(errno);
      return false;
    }
    if (!waiting) Tell(settings, "waiting for another save of " + path + "\u2026");
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      *error = "another save of " + path + " did not end within " + Seconds(settings.lock_wait);
      return false;
    }
    // look again every 20 ms
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
  }
}

// Keeps the old store, open as `fd`, in the history of `path`.
bool KeepOldStore(const std::string& path, HistoryReason reason, int fd, std::string* why) {
  std::string canonical;
  StoreHistory history;
  return CanonicalStorePath(path, &canonical, why) && history.Open(canonical, true, why) &&
         history.Keep(reason, -1, EntryContent{fd, nullptr}, true, why);
}

void TellDropped(const SaveSettings& settings, const std::string& path, int line) {
  Tell(settings, path + ": reading stopped at line " + std::to_string(line) +
                     ", so the text from there on is not in the saved store; " +
                     RestoreCommand(path) + " gives the old store back");
}

// The save of the store at `path`: `make_text` turns the old pictures
// (all 0 for a missing store) into the new store's text.
bool Save(const std::string& path,
          const std::function<std::string(const StorePictures&)>& make_text,
          const SaveSettings& settings, std::string* error) {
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
  if (!LockFolder(dir.get(), path, settings, error)) return false;

  // read the old store under the lock, through a read-only open
  StoreScan scan;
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
    scan = ScanStore(in.get());
    if (scan.read_error != 0) {
      *error = "could not read " + path + ": " + Reason(scan.read_error);
      return false;
    }
  }
  const std::string text = make_text(scan.pictures);

  // the old store into the history, before anything changes
  std::string not_kept;
  if (exists && old.st_size > 0) {
    std::string why;
    if (!KeepOldStore(path, settings.reason, in.get(), &why)) {
      if (scan.unread_text) {
        *error = path + " holds text from line " + std::to_string(scan.unread_line) +
                 " on that this save would drop, and its history could not keep a copy (" + why +
                 ")";
        return false;
      }
      // said once the save is done: a save that fails leaves the old store anyway
      not_kept = "the old " + path + " was not kept in its history: " + why;
    }
  }
  in.reset(-1);  // only read: its close has nothing to report
  // what the old store held beyond its pictures is in the history now
  const bool dropped = exists && scan.unread_text;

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
      if (!RewriteInPlace(dir.get(), name, text, path, error)) return false;
      if (!not_kept.empty()) Tell(settings, not_kept);
      if (dropped) TellDropped(settings, path, scan.unread_line);
      return true;
    }
    *error = (exists ? "could not create a new file beside " : "could not create ") + path + ": " +
             Reason(refused);
    return false;
  }

  // write, flush and close it, then put it in the store's place
  if (!FitsFileSizeLimit(static_cast<off_t>(text.size()))) {
    unlinkat(dir.get(), temp.c_str(), 0);
    *error = "could not write " + path + ": " + Reason(EFBIG) + " (over the file size limit)";
    return false;
  }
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
  if (!not_kept.empty()) Tell(settings, not_kept);
  if (dropped) TellDropped(settings, path, scan.unread_line);
  return true;  // closing the folder releases the lock
}

}  // namespace

bool KeepPicture(const std::string& path, int kind, const ObjectImage& picture,
                 std::string* error) {
  std::string canonical;
  StoreHistory history;
  if (!CanonicalStorePath(path, &canonical, error) || !history.Open(canonical, true, error))
    return false;
  // the store's lock where it is free at once: the entry is whole either way,
  // only the tidying of the history waits for a locked turn
  std::string target;
  UniqueFd dir;
  if (ResolveLinks(path, &target, error))
    dir.reset(open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool locked = dir.get() >= 0 && flock(dir.get(), LOCK_EX | LOCK_NB) == 0;
  const StorePictures copies = {picture, picture, picture};
  const std::string text = StoreText(copies);
  return history.Keep(HistoryReason::kDiscarded, kind, EntryContent{-1, &text}, locked, error);
}

bool PutPictureAt(const std::string& path, ObjectKind kind, const ObjectImage& picture,
                  std::string* error, const SaveSettings& settings) {
  const auto make_text = [&](const StorePictures& old) {
    StorePictures pictures = old;
    pictures[static_cast<int>(kind)] = picture;
    return StoreText(pictures);
  };
  return Save(path, make_text, settings, error);
}

bool RewriteStoreAt(const std::string& path, ObjectKind kind, const ObjectImage& edited,
                    std::string* error, const SaveSettings& settings) {
  if (PutPictureAt(path, kind, edited, error, settings)) return true;
  std::string why;
  if (KeepPicture(path, static_cast<int>(kind), edited, &why)) {
    *error += "; the picture is kept in the history: " + RestoreCommand(path);
  } else {
    *error += "; the picture could not be kept either: " + why;
  }
  return false;
}

bool SaveStoreAt(const std::string& path, const StorePictures& pictures, std::string* error,
                 const SaveSettings& settings) {
  return Save(
      path, [&](const StorePictures&) { return StoreText(pictures); }, settings, error);
}

bool ReplaceStoreAt(const std::string& path, const std::string& text, std::string* error,
                    const SaveSettings& settings) {
  return Save(
      path, [&](const StorePictures&) { return text; }, settings, error);
}

bool RewriteStore(ObjectKind kind, const ObjectImage& edited, std::string* error,
                  const SaveSettings& settings) {
  return RewriteStoreAt(kStoreName, kind, edited, error, settings);
}
