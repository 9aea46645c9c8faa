#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_system.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
  fd_ = -1;
  if (close(fd) != 0) return Fail(Step::kClose, errno, failure);  // the descriptor is gone anyway
  return true;
}

bool FileReplacement::CommitNew(const std::string& name, Failure* failure) {
  if (!Finish(failure)) return false;
  if (RenameNoReplace(dir_, temp_.c_str(), name.c_str()) != 0) {
    const int error = errno;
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
  temp_.clear();
  if (flush_ ? FlushFolder(dir_) != 0 : OutliveProgram(dir_) != 0) {
    *failure = MakeFailure(Step::kFlushFolder, shown_, errno);
    return false;
  }
  return true;
}
