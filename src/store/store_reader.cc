#include "store/store_reader.h"

#include <unistd.h>

#include <cerrno>

#include "store/store.h"

namespace {

// The white space of the C locale.
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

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
  while (IsSpace(Peek())) ++position_;
  bool negative = false;
  int c = Peek();
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++position_;
  }
  if (!IsDigit(Peek())) {
    failed_ = true;
    return false;
  }
  // magnitude up to 2^31, the largest any int32_t needs; beyond that the
  // remaining digits are still consumed but the number is out of range
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (c = Peek(); IsDigit(c); c = Peek()) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - '0');
    ++position_;
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    failed_ = true;
    return false;
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  ++extracted_;
  return true;
}

void ReadImage(StoreReader& in, ObjectImage& image) {
  for (int32_t& cell : image) {
    if (!in.Extract(&cell)) return;  // every later extraction fails too
  }
}
