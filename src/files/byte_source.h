// The one byte source every reader of a store uses: a file (from its
// offset, or from a given offset without moving it), a pipe, a FIFO or a
// terminal read as a stream, or a text in memory; it counts the lines it
// passes. A read that fails ends the text there, as the end would.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/failure.h"

class ByteSource {
 public:
  ByteSource() = default;
  // Reads the open file `fd`, which the caller keeps: from its offset with
  // read(), or with `at` >= 0 from there with pread(), leaving the offset.
  explicit ByteSource(int fd, off_t at = -1);
  // Reads a text in memory, which must outlive the source.
  ByteSource(const char* text, size_t size);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens `path` for reading, or takes standard input for "-"; a FIFO
  // waits for its writer. Refuses a folder.
  bool Open(const std::string& path, Failure* failure);

  // The next byte as 0 to 255, or -1 at the end.
  int Peek() {
    if (position_ == size_ && !Refill()) return -1;
    return static_cast<unsigned char>(data_[position_]);
  }
  void Skip() {
    if (data_[position_] == '\n') ++line_;
    ++position_;
  }

  // How many bytes were passed.
  off_t offset() const { return consumed_ + static_cast<off_t>(position_); }
  // The line of the next byte, from 1.
  int line() const { return line_; }
  // errno of a read that failed, or 0.
  int read_error() const { return read_error_; }
  // What the opened file is, after Open.
  const struct stat& status() const { return status_; }

 private:
  bool Refill();

  int fd_ = -1;
  bool owned_ = false;  // opened here; standard input never is
  off_t at_ = -1;
  const char* data_ = nullptr;
  size_t position_ = 0;
  size_t size_ = 0;
  off_t consumed_ = 0;  // bytes of the buffers before this one
  bool ended_ = false;
  int line_ = 1;
  int read_error_ = 0;
  struct stat status_ {};
  // in the object, not on the heap: a save allocates nothing large
  char buffer_[1 << 16];
};
