#include "store/store_scan.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The file's characters through a buffer, counting the lines passed.
class CountingSource {
 public:
  explicit CountingSource(int fd) : fd_(fd) {}

  int Peek() {
    if (position_ == size_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  void Skip() {
    if (buffer_[position_] == '\n') ++line_;
    ++position_;
  }
  int line() const { return line_; }
  int read_error() const { return read_error_; }

 private:
  bool Refill() {
    if (ended_) return false;
    ssize_t n;
    do {
      n = pread(fd_, buffer_, sizeof buffer_, offset_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) read_error_ = errno;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    offset_ += n;
    size_ = static_cast<size_t>(n);
    position_ = 0;
    return true;
  }

  int fd_;
  off_t offset_ = 0;
  char buffer_[4096];
  size_t size_ = 0;
  size_t position_ = 0;
  bool ended_ = false;
  int line_ = 1;
  int read_error_ = 0;
};

}  // namespace

StoreScan ScanStore(int fd) {
  StoreScan scan;
  CountingSource source(fd);
  bool stopped = false;
  for (int i = 0; i < kStoreIntegers && !stopped; ++i) {
    while (IsStoreSpace(source.Peek())) source.Skip();
    const int line = source.line();
    const bool something = source.Peek() >= 0;
    int32_t* cell = &scan.pictures[i / kImageCells][i % kImageCells];
    if (ParseStoreInteger(source, cell) == StoreInteger::kNumber) {
      ++scan.integers;
      continue;
    }
    stopped = true;
    if (something) {
      scan.unread_text = true;
      scan.unread_line = line;
    }
  }
  if (!stopped) {
    // anything but white space after the 576th integer
    while (IsStoreSpace(source.Peek())) source.Skip();
    if (source.Peek() >= 0) {
      scan.unread_text = true;
      scan.unread_line = source.line();
    }
  }
  scan.read_error = source.read_error();
  return scan;
}
