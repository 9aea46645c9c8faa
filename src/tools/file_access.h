// The files objtool reads: a store or "-" for standard input, read as a
// stream of bytes so that a pipe, a FIFO or a terminal serves as well as a
// regular file, and memory stays the same whatever the size.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`, or takes standard input for "-". False with *error (the
  // reason alone, as "No such file or directory" or "is a directory").
  bool Open(const std::string& path, std::string* error);

  // The next byte as 0 to 255, or -1 at the end of the file or after a
  // failed read, which then ends the text there.
  int Peek() {
    if (position_ == size_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  void Skip() { ++position_; }

  // errno of a read that failed, or 0.
  int read_error() const { return read_error_; }
  // What the open file is, for comparing it with another.
  const struct stat& status() const { return status_; }

 private:
  bool Refill();

  int fd_ = -1;
  bool owned_ = false;  // standard input is never closed here
  struct stat status_ {};
  int read_error_ = 0;
  bool ended_ = false;
  size_t position_ = 0;
  size_t size_ = 0;
  char buffer_[1 << 16];
};

// Whether both name the same regular file, through any links.
bool SameRegularFile(const struct stat& a, const struct stat& b);
