// Reads the integers of the store's text the way the editor always has:
// white space of any kind is skipped, an integer is an optional sign and
// decimal digits, and the first extraction that fails ends the reading.
#pragma once

#include <cstddef>
#include <cstdint>

class StoreReader {
 public:
  // Reads an open file from its current offset; the caller keeps the file.
  explicit StoreReader(int fd);
  // Reads a text held in memory, which must outlive the reader.
  StoreReader(const char* text, size_t size);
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
  int read_error() const { return read_error_; }

 private:
  // The next character as 0 to 255, or -1 at the end of the text.
  int Peek();
  bool Refill();

  int fd_ = -1;
  const char* text_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool failed_ = false;
  int extracted_ = 0;
  int read_error_ = 0;
  char buffer_[4096];
};
