// Reads the integers of the store's text the way the editor always has:
// white space of any kind is skipped, an integer is an optional sign and
// decimal digits, and the first extraction that fails ends the reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/byte_source.h"

// The store's white space: that of the C locale.
constexpr bool IsStoreSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What one extraction from the store's text meets.
enum class StoreInteger { kNumber, kNotNumber, kTooLarge };

// One extraction by the store's rules, from `source`, which has
// `int Peek()` (the next character as 0 to 255, or -1 at the end) and
// `void Skip()` (past that character). White space is skipped, then an
// optional "+" or "-" and at least one decimal digit make the number:
// kNumber sets *value. kTooLarge has taken all the digits of a number
// beyond int32_t; kNotNumber stops where no digit follows. Both leave
// *value unchanged.
template <typename Source>
StoreInteger ParseStoreInteger(Source& source, int32_t* value) {
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
  while (IsStoreSpace(source.Peek())) source.Skip();
  bool negative = false;
  int c = source.Peek();
  if (c == '-' || c == '+') {
    negative = c == '-';
    source.Skip();
  }
  if (!is_digit(source.Peek())) return StoreInteger::kNotNumber;
  // magnitude up to 2^31, the largest any int32_t needs; beyond that the
  // remaining digits are still taken but the number is out of range
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (c = source.Peek(); is_digit(c); c = source.Peek()) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - '0');
    source.Skip();
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) return StoreInteger::kTooLarge;
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return StoreInteger::kNumber;
}

class StoreReader {
 public:
  // Reads an open file from its current offset; the caller keeps the file.
  explicit StoreReader(int fd) : own_(fd), source_(own_) {}
  // Reads a text held in memory, which must outlive the reader.
  StoreReader(const char* text, size_t size) : own_(text, size), source_(own_) {}
  // Reads from a source the caller keeps.
  explicit StoreReader(ByteSource& source) : source_(source) {}
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  // One extraction: true with *value set, or false with *value unchanged.
  // After the first false every later call is false too.
  bool Extract(int32_t* value);

  bool failed() const { return failed_; }
  // How many extractions succeeded.
  int extracted() const { return extracted_; }
  // errno of a read() of the file that failed, or 0; such a failure ends
  // the reading as the end of the file would.
  int read_error() const { return source_.read_error(); }

 private:
  ByteSource own_;
  ByteSource& source_;
  bool failed_ = false;
  int extracted_ = 0;
};
