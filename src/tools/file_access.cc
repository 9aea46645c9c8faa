/*
 * Feeds a file or standard input to a byte-at-a-time reader: after a successful Open, Peek calls
 * Refill whenever the one fixed buffer is used up.
 */
#include "tools/file_access.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::~InputFile() {
  if (owned_) close(fd_);
}

bool InputFile::Open(const std::string& path, std::string* error) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    owned_ = false;
  } else {
    // a FIFO waits here for its writer, as with any other reader
    fd_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = std::strerror(errno);
      return false;
    }
    // Set before the checks below, so the destructor also closes a descriptor that they reject.
    owned_ = true;
  }
  if (fstat(fd_, &status_) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status_.st_mode)) {
    *error = "is a directory";
    return false;
  }
  return true;
}

bool InputFile::Refill() {
  if (fd_ < 0 || ended_) return false;
  for (;;) {
    const ssize_t n = read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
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
    // Peek comes back here after the end, as position_ still equals size_; the flag spares a
    // terminal another read.
    ended_ = true;
    return false;
  }
}

// An inode number is unique only within its device, so both must match; two opens of one FIFO give
// false.
bool SameRegularFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
