/*
 * Fills a fixed buffer from a descriptor, which the inline Peek and Skip hand out a byte at a
 * time. Peek calls Refill only once the position has reached the buffer's size, so Refill may
 * overwrite all of it. A text in memory goes the same way, with the data pointer on the caller's
 * bytes and the source marked as ended from the start.
 */
#include "files/byte_source.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether the folder `path` names a file in is there.
bool FolderOfExists(const std::string& path) {
  // "a/b/c" gives "a/b", "/c" gives "/" and "c" gives ".".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ByteSource::ByteSource(int fd, off_t at) : fd_(fd), at_(at), data_(buffer_) {}

ByteSource::ByteSource(const char* text, size_t size) : data_(text), size_(size), ended_(true) {}

ByteSource::~ByteSource() {
  if (owned_) close(fd_);
}

bool ByteSource::Open(const std::string& path, Failure* failure) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      // Kept before FolderOfExists runs, since its stat() may overwrite errno.
      const int error = errno;
      // a file missing from a folder that is missing too: the folder is told
      *failure = MakeFailure(error == ENOENT && !FolderOfExists(path) ? Step::kFolder : Step::kOpen,
                             path, error);
      return false;
    }
    // Set before the checks below, so that the destructor also closes a file they refuse.
    owned_ = true;
  }
  data_ = buffer_;
  if (fstat(fd_, &status_) != 0) {
    *failure = MakeFailure(Step::kRead, path, errno);
    return false;
  }
  if (S_ISDIR(status_.st_mode)) {
    *failure = MakeFailure(Step::kIsDirectory, path);
    return false;
  }
  return true;
}

bool ByteSource::Refill() {
  if (fd_ < 0 || ended_) return false;
  for (;;) {
    const ssize_t n = at_ >= 0 ? pread(fd_, buffer_, sizeof buffer_, at_)
                               : read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      if (at_ >= 0) at_ += n;
      // size_ is still the old buffer's here. Added before it is replaced, it keeps offset()
      // steady: after a full first buffer consumed_ is 65536 and position_ 0.
      consumed_ += static_cast<off_t>(size_);
      size_ = static_cast<size_t>(n);
      position_ = 0;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // a descriptor left non-blocking by whoever opened it: wait for data
      struct pollfd wait = {fd_, POLLIN, 0};
      poll(&wait, 1, -1);
      continue;
    }
    if (n < 0) read_error_ = errno;
    // Stays set, so a later Peek gives -1 without reading again.
    ended_ = true;
    return false;
  }
}
