// An output stream buffer that writes to a file descriptor and keeps the
// errno of the first write that failed, so that a line can give the
// reason ("No space left on device"), which std::cout does not keep.
#pragma once

#include <streambuf>
#include <vector>

class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first write that failed, or 0.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; false once a write has failed.
  bool Drain();

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};
