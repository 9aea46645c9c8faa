#include "store/store_reader.h"

#include <unistd.h>

#include <cerrno>

#include "store/store.h"

StoreReader::StoreReader(int fd) : fd_(fd), text_(buffer_) {}

StoreReader::StoreReader(const char* text, size_t size) : text_(text), size_(size) {}

bool StoreReader::Refill() {
  if (fd_ < 0 || read_error_ != 0) return false;
  ssize_t n;
  do {
    n = read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) read_error_ = errno;
  if (n <= 0) {
    fd_ = -1;  // the end, or a read error that ends the text there
    return false;
  }
  size_ = static_cast<size_t>(n);
  position_ = 0;
  return true;
}

int StoreReader::Peek() {
  if (position_ == size_ && !Refill()) return -1;
  return static_cast<unsigned char>(text_[position_]);
}

bool StoreReader::Extract(int32_t* value) {
  if (failed_) return false;
  // a local class has the member function's access to Peek and position_
  struct Source {
    StoreReader& reader;
    int Peek() { return reader.Peek(); }
    void Skip() { ++reader.position_; }
  } source{*this};
  if (ParseStoreInteger(source, value) != StoreInteger::kNumber) {
    failed_ = true;
    return false;
  }
  ++extracted_;
  return true;
}

void ReadImage(StoreReader& in, ObjectImage& image) {
  for (int32_t& cell : image) {
    if (!in.Extract(&cell)) return;  // every later extraction fails too
  }
}
