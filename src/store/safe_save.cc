// The save: the store is replaced through a new file and a rename, under a
// lock on its folder, so that at every instant it is either the complete
// old store or the complete new one; the old store goes to its history
// first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "files/file_system.h"
#include "files/replace_file.h"
#include "files/unique_fd.h"
#include "store/store.h"
#include "store/store_paths.h"
#include "store/store_scan.h"

namespace {

// For a folder that refuses new files while the store itself is writable:
// the new text is written over the old from the start, then the store is
// cut to its length and flushed. Not crash-safe (the old store is in the
// history by then), but nothing is changed before the space for the whole
// text is reserved and within the file size limit, so that a full disk or
// a limit leaves the store as it was. The rest of a longer old text is
// overwritten with newlines, so that the store reads as the new one even
// before the cut.
bool RewriteInPlace(int dir, const std::string& name, const EntryContent& text, off_t length,
                    const std::string& path, Failure* failure) {
  auto fail = [&](Step step, int error, const std::string& detail = "") {
    *failure = MakeFailure(step, path, error, detail);
    return false;
  };
  UniqueFd out(openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (out.get() < 0 || fstat(out.get(), &st) != 0) return fail(Step::kWrite, errno);
  const off_t span = std::max(length, st.st_size);
  if (!FitsFileSizeLimit(span)) return fail(Step::kWrite, EFBIG, "over the file size limit");
  if (ReserveSpace(out.get(), span) != 0) return fail(Step::kReserve, errno);
  char buffer[65536];
  for (off_t at = 0; at < span;) {
    ssize_t n = at < length ? ReadContent(text, buffer, sizeof buffer, at)
                            : std::min<off_t>(span - at, sizeof buffer);
    if (n <= 0) return fail(Step::kRead, n < 0 ? errno : EIO);
    if (at < length) n = std::min<off_t>(n, length - at);
    else std::memset(buffer, '\n', static_cast<size_t>(n));
    if (!WriteAll(out.get(), buffer, static_cast<size_t>(n))) return fail(Step::kWrite, errno);
    at += n;
  }
  if (ftruncate(out.get(), length) != 0) return fail(Step::kWrite, errno);
  if (FlushFile(out.get()) != 0) return fail(Step::kFlush, errno);
  if (close(out.release()) != 0) return fail(Step::kClose, errno);
  return true;
}

// Lets go of the folder's lock as the save ends, whichever way it ends.
struct FolderLockRelease {
  int dir;
  ~FolderLockRelease() { UnlockFolder(dir); }
};

std::string Seconds(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// Takes the lock on the store's folder, waiting for another save that
// holds it at most settings.lock_wait, and saying so when it waits; the
// wait is given up as soon as settings.stop_waiting says so.
bool LockFolder(int dir, const std::string& path, const SaveSettings& settings,
                Failure* failure) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + settings.lock_wait;
  for (bool waiting = false;; waiting = true) {
    if (TryLockFolder(dir) == 0) return true;
    if (errno != EWOULDBLOCK) {
      *failure = MakeFailure(Step::kLock, path, errno);
      return false;
    }
    if (!waiting && settings.waiting) settings.waiting(path);
    if (settings.stop_waiting && settings.stop_waiting()) {
      *failure = MakeFailure(Step::kWaitStopped, path);
      return false;
    }
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      *failure = MakeFailure(Step::kWait, path, 0, Seconds(settings.lock_wait));
      return false;
    }
    // look again every 20 ms
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
  }
}

// Whether `text` holds the old store's bytes from `offset` to its end at
// the same place, so that a save of it drops nothing.
bool KeepsTail(int fd, off_t offset, off_t size, const EntryContent& text, off_t length) {
  if (length != size) return false;
  char buffer[65536];
  char theirs[65536];
  for (off_t at = offset; at < size;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0 || ReadContent(text, theirs, static_cast<size_t>(n), at) != n ||
        std::memcmp(buffer, theirs, static_cast<size_t>(n)) != 0)
      return false;
    at += n;
  }
  return true;
}

// The save of the store at `path`: `make_text` turns the old pictures
// (all 0 for a missing store) into the new store's text, or with
// `from` >= 0 the new store is that file's content, read as it is written.
SaveReport Save(const std::string& path,
                const std::function<std::string(const StorePictures&)>& make_text,
                const SaveSettings& settings, int from = -1) {
  SaveReport report;
  report.store = path;
  Failure failure;
  std::string target;
  // the history that keeps the old store, and whether this save made its entry
  StoreHistory history;
  bool kept_old = false;
  auto fail = [&](const Failure& why) {
    report.failure = why;
    // a save that failed left the store as it was (or as far as it is
    // now): a copy the same as the store now keeps nothing
    if (kept_old) {
      UniqueFd now(open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
      struct stat st;
      if (now.get() >= 0 && fstat(now.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        history.RemoveIfSame(report.old_entry, EntryContent{now.get(), nullptr});
        if (!history.Holds(report.old_entry)) report.old_entry.clear();
      }
    }
    return report;
  };
  if (!ResolveLinks(path, &target, &failure)) return fail(failure);
  const std::string name = BaseName(target);
  if (name.empty()) return fail(MakeFailure(Step::kIsDirectory, path));

  // lock the folder, which the rename does not replace, until the end
  UniqueFd dir(open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(MakeFailure(Step::kFolder, path, errno));
  if (!LockFolder(dir.get(), path, settings, &failure)) return fail(failure);
  const FolderLockRelease release{dir.get()};

  // read the old store under the lock, through a read-only open
  StoreScan scan;
  struct stat old;
  UniqueFd in(openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  const bool exists = in.get() >= 0;
  if (!exists && errno != ENOENT) return fail(MakeFailure(Step::kRead, path, errno));
  if (exists) {
    if (fstat(in.get(), &old) != 0) return fail(MakeFailure(Step::kRead, path, errno));
    if (!S_ISREG(old.st_mode))
      return fail(MakeFailure(S_ISDIR(old.st_mode) ? Step::kIsDirectory : Step::kNotRegular, path));
    // a read-only store is protected, even though a rename would get past it
    if (faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
      return fail(errno == EACCES || errno == EPERM ? MakeFailure(Step::kReadOnly, path)
                                                    : MakeFailure(Step::kWrite, path, errno));
    }
    scan = ScanStore(in.get());
    if (scan.read_error != 0) return fail(MakeFailure(Step::kRead, path, scan.read_error));
  }
  const std::string made = from >= 0 ? std::string() : make_text(scan.pictures);
  const EntryContent text = from >= 0 ? EntryContent{from, nullptr} : EntryContent{-1, &made};
  off_t length = 0;
  if (!ContentSize(text, &length)) return fail(MakeFailure(Step::kRead, path, errno));

  // the old store into the history, before anything changes, unless the
  // new store is the same bytes: then it loses nothing
  const bool unchanged = exists && KeepsTail(in.get(), 0, old.st_size, text, length);
  if (exists && old.st_size > 0 && !unchanged) {
    Failure why;
    const std::string& owner = settings.history_of.empty() ? path : settings.history_of;
    std::string canonical;
    // tidied once the save is done, so that a failed one prunes nothing
    if (!CanonicalStorePath(owner, &canonical, &why) || !history.Open(canonical, true, &why) ||
        !history.Keep(settings.reason, -1, EntryContent{in.get(), nullptr}, false, &why,
                      &report.old_entry, &kept_old)) {
      report.history_failure = why;
      if (scan.unread_text) {
        return fail(MakeFailure(Step::kUnkeptText, path, 0, std::to_string(scan.unread_line)));
      }
      // a warning once the save is done: a save that fails leaves the old store anyway
    }
  }
  // what the old store held beyond its pictures is in the history now
  const bool dropped =
      exists && scan.unread_text && !KeepsTail(in.get(), scan.unread_offset, old.st_size, text, length);
  in.reset(-1);  // only read: its close has nothing to report

  // a new file beside the store, renamed into its place when complete
  // under the lock no other save of this folder is writing one
  const std::string prefix = ReplacementPrefix(name);
  RemoveLeftovers(dir.get(), prefix);
  ReplaceOptions options;
  options.prefix = prefix;
  options.mode = 0664;
  options.keep = exists ? &old : nullptr;
  options.size = length;
  FileReplacement file;
  if (!file.Begin(dir.get(), name, path, options, &failure)) {
    const bool refused = failure.step == Step::kCreate &&
                         (failure.error == EACCES || failure.error == EPERM);
    if (!exists || !refused) return fail(failure);
    // the folder refuses new files: the store's own fallback
    if (!RewriteInPlace(dir.get(), name, text, length, path, &failure)) return fail(failure);
  } else {
    char buffer[65536];
    for (off_t at = 0; at < length;) {
      const ssize_t n = ReadContent(text, buffer, sizeof buffer, at);
      if (n <= 0) return fail(MakeFailure(Step::kRead, path, n < 0 ? errno : EIO));
      if (!file.Write(buffer, static_cast<size_t>(n), &failure)) return fail(failure);
      at += n;
    }
    if (!file.Commit(&failure)) return fail(failure);
  }
  if (dropped) report.dropped_line = scan.unread_line;
  if (history.exists()) history.Tidy();
  return report;
}

// Keeps `pictures` in the history of the store at `path` as an entry of
// `reason`; *entry (if given) is its name.
bool KeepInHistory(const std::string& path, HistoryReason reason, int kind,
                   const StorePictures& pictures, Failure* failure, std::string* entry) {
  std::string canonical;
  StoreHistory history;
  if (!CanonicalStorePath(path, &canonical, failure) || !history.Open(canonical, true, failure))
    return false;
  // the store's lock where it is free at once: the entry is whole either way,
  // only the tidying of the history waits for a locked turn
  std::string target;
  UniqueFd dir;
  Failure unused;
  if (ResolveLinks(path, &target, &unused))
    dir.reset(open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool locked = dir.get() >= 0 && TryLockFolder(dir.get()) == 0;
  const std::string text = StoreText(pictures);
  const bool kept = history.Keep(reason, kind, EntryContent{-1, &text}, locked, failure, entry);
  if (locked) UnlockFolder(dir.get());
  return kept;
}

}  // namespace

bool KeepPicture(const std::string& path, int kind, const ObjectImage& picture, Failure* failure,
                 std::string* entry) {
  return KeepInHistory(path, HistoryReason::kDiscarded, kind, {picture, picture, picture}, failure,
                       entry);
}

bool KeepStoreText(const std::string& path, HistoryReason reason, const std::string& text,
                   Failure* failure, std::string* entry) {
  std::string canonical;
  StoreHistory history;
  return CanonicalStorePath(path, &canonical, failure) && history.Open(canonical, true, failure) &&
         history.Keep(reason, -1, EntryContent{-1, &text}, false, failure, entry);
}

SaveReport PutPictureAt(const std::string& path, ObjectKind kind, const ObjectImage& picture,
                        const SaveSettings& settings) {
  const auto make_text = [&](const StorePictures& old) {
    StorePictures pictures = old;
    pictures[static_cast<int>(kind)] = picture;
    std::string text = StoreText(pictures);
    HoldWorkInProgress(text.data(), text.size());
    return text;
  };
  return Save(path, make_text, settings);
}

SaveReport RewriteStoreAt(const std::string& path, ObjectKind kind, const ObjectImage& edited,
                          const SaveSettings& settings) {
  SaveReport report = PutPictureAt(path, kind, edited, settings);
  if (report.saved()) return report;
  Failure why;
  if (!KeepPicture(path, static_cast<int>(kind), edited, &why, &report.picture_entry))
    report.picture_failure = why;
  return report;
}

SaveReport SaveStoreAt(const std::string& path, const StorePictures& pictures,
                       const SaveSettings& settings) {
  return Save(
      path, [&](const StorePictures&) { return StoreText(pictures); }, settings);
}

SaveReport SaveAllPicturesAt(const std::string& path, const StorePictures& pictures,
                             const SaveSettings& settings) {
  SaveReport report = SaveStoreAt(path, pictures, settings);
  if (report.saved()) return report;
  Failure why;
  if (!KeepInHistory(path, HistoryReason::kDiscardedAll, -1, pictures, &why, &report.picture_entry))
    report.picture_failure = why;
  report.kept_all = true;
  return report;
}

SaveReport ReplaceStoreAt(const std::string& path, const std::string& text,
                          const SaveSettings& settings) {
  return Save(
      path, [&](const StorePictures&) { return text; }, settings);
}

SaveReport ReplaceStoreFrom(const std::string& path, int fd, const SaveSettings& settings) {
  return Save(
      path, [](const StorePictures&) { return std::string(); }, settings, fd);
}

SaveReport RewriteStore(ObjectKind kind, const ObjectImage& edited, const SaveSettings& settings,
                        const std::string& store) {
  return RewriteStoreAt(store, kind, edited, settings);
}
