/*
 * Replaces a file by writing a new one beside it and renaming that into place, so whoever opens
 * the name gets the old bytes or the new, not a part. Begin creates the temporary file, Write
 * fills it, and Commit or CommitNew closes it through Finish before the rename. fd_ and temp_ hold
 * what is still to be undone; Discard, run by Fail and the destructor, closes the one and unlinks
 * the other. A writer that died leaves its file behind, and the process number in the name lets
 * RemoveLeftovers tell it from a live one's.
 */
#include "files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file_system.h"

namespace {

// "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `text` from `at` on is a decimal number (no sign, no leading
// zero) that fits *value.
bool TakeNumber(const char* text, long* value) {
  // "0" passes but "007" does not: std::to_string, which makes these names, writes no leading
  // zeros.
  if (*text < '0' || *text > '9' || (*text == '0' && text[1] != '\0')) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// Whether the new file named `name` was made by a writer with `prefix`
// that is gone: prefix + "PID-N", PID no process there is. On the browser
// kill() sees every process as there, and nothing is removed.
bool LeftBehind(const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  // With prefix ".a.new-", the name ".a.new-123-0" leaves "123-0": process 123, attempt 0.
  // Anything after the second number, as in "123-0.bak", makes it someone else's file.
  const std::string rest = name + prefix.size();
  const size_t dash = rest.find('-');
  long pid = 0;
  long attempt = 0;
  if (dash == std::string::npos || !TakeNumber(rest.substr(0, dash).c_str(), &pid) ||
      !TakeNumber(rest.c_str() + dash + 1, &attempt) || pid <= 0 || pid == getpid()) {
    return false;
  }
  // Signal 0 only asks whether the process exists. EPERM means it does, under another user, so
  // only ESRCH counts as gone.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string ReplacementPrefix(const std::string& name) {
  // "." NAME ".new-" PID(up to 10) "-" N(up to 2): 200 bytes of the name fit
  constexpr size_t kNameRoom = 200;
  return "." + name.substr(0, kNameRoom) + ".new-";
}

void RemoveLeftovers(int dir, const std::string& prefix) {
  // A descriptor of its own, since closedir closes the one it was given and `dir` stays the
  // caller's.
  const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* names = fdopendir(listing);
  if (!names) {
    close(listing);
    return;
  }
  while (struct dirent* item = readdir(names)) {
    // best effort: a leftover harms nothing
    if (LeftBehind(item->d_name, prefix)) unlinkat(dir, item->d_name, 0);
  }
  closedir(names);
}

// A limit that cannot be read counts as no limit. Asking beforehand matters because a write beyond
// it raises SIGXFSZ, which by default ends the program.
bool FitsFileSizeLimit(off_t size) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(size) <= limit.rlim_cur;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, and callers report errno.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

FileReplacement::~FileReplacement() {
  Discard();
  if (own_dir_ && dir_ >= 0) close(dir_);
}

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);  // only the file made here
  temp_.clear();
}

// `error` comes by value because the calls in Discard may overwrite errno.
bool FileReplacement::Fail(Step step, int error, Failure* failure) {
  *failure = MakeFailure(step, shown_, error);
  Discard();
  return false;
}

bool FileReplacement::Begin(const std::string& path, const std::string& shown,
                            const ReplaceOptions& options, Failure* failure) {
  const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *failure = MakeFailure(Step::kFolder, shown, errno);
    return false;
  }
  // Set before the other Begin runs, so the destructor closes the folder even when that one fails.
  own_dir_ = true;
  const size_t slash = path.rfind('/');
  return Begin(dir, slash == std::string::npos ? path : path.substr(slash + 1), shown, options,
               failure);
}

bool FileReplacement::Begin(int dir, const std::string& name, const std::string& shown,
                            const ReplaceOptions& options, Failure* failure) {
  dir_ = dir;
  name_ = name;
  shown_ = shown;
  flush_ = options.flush;
  if (options.size >= 0 && !FitsFileSizeLimit(options.size)) {
    *failure = MakeFailure(Step::kWrite, shown_, EFBIG, "over the file size limit");
    return false;
  }
  const std::string base = options.prefix + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string temp = base + std::to_string(attempt);
    // O_EXCL makes sure the file is new, so Discard can't remove another's. A taken name moves on
    // to the next number, up to 99; other errors end the search.
    fd_ = openat(dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 options.mode);
    if (fd_ >= 0) temp_ = temp;
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    *failure = MakeFailure(Step::kCreate, shown_, errno);
    return false;
  }
  if (options.keep) {
    if (fchown(fd_, options.keep->st_uid, options.keep->st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), options.keep->st_gid) != 0) {
      // keep our own owner and group: the process may not give files away
    }
    // After fchown, which may clear the set-user-ID and set-group-ID bits.
    if (fchmod(fd_, options.keep->st_mode & 07777) != 0) return Fail(Step::kMode, errno, failure);
  }
  return true;
}

bool FileReplacement::Write(const char* data, size_t size, Failure* failure) {
  if (WriteAll(fd_, data, size)) return true;
  return Fail(Step::kWrite, errno, failure);
}

bool FileReplacement::Finish(Failure* failure) {
  if (fd_ < 0) return true;  // finished by an earlier try
  if (flush_ && FlushFile(fd_) != 0) return Fail(Step::kFlush, errno, failure);
  const int fd = fd_;
  // Forgotten before close, so that Discard can't close the same number again after a failure.
  fd_ = -1;
  if (close(fd) != 0) return Fail(Step::kClose, errno, failure);  // the descriptor is gone anyway
  return true;
}

bool FileReplacement::CommitNew(const std::string& name, Failure* failure) {
  if (!Finish(failure)) return false;
  if (RenameNoReplace(dir_, temp_.c_str(), name.c_str()) != 0) {
    const int error = errno;
    // When the name is taken the temporary file stays, and the caller may try another name: Finish
    // then returns at once.
    if (error != EEXIST) return Fail(Step::kRename, error, failure);
    *failure = MakeFailure(Step::kRename, shown_, error);
    return false;
  }
  temp_.clear();
  if (flush_ ? FlushFolder(dir_) != 0 : OutliveProgram(dir_) != 0) {
    *failure = MakeFailure(Step::kFlushFolder, shown_, errno);
    return false;
  }
  return true;
}

bool FileReplacement::Commit(Failure* failure) {
  if (!Finish(failure)) return false;
  if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
    return Fail(Step::kRename, errno, failure);
  // The temporary name no longer exists, so nothing is left for Discard to unlink. If the folder
  // flush below fails, the new file is already in place and stays there.
  temp_.clear();
  if (flush_ ? FlushFolder(dir_) != 0 : OutliveProgram(dir_) != 0) {
    *failure = MakeFailure(Step::kFlushFolder, shown_, errno);
    return false;
  }
  return true;
}
