/*
 * Collects output in a 64 KiB buffer and hands it to write() when the buffer is full, on a flush
 * and at destruction. The first error stays in error_, and from then on output is dropped
 * unwritten.
 */
#include "objtool/descriptor_output.h"

#include <unistd.h>

#include <cerrno>

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd), buffer_(65536) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() { Drain(); }

bool DescriptorOutput::Drain() {
  const char* at = pbase();
  const char* end = pptr();
  // A short write moves at forward; one interrupted by a signal changes nothing, so the same bytes
  // are tried again.
  while (error_ == 0 && at < end) {
    const ssize_t n = write(fd_, at, static_cast<size_t>(end - at));
    if (n > 0) {
      at += n;
    } else if (n < 0 && errno != EINTR) {
      error_ = errno;
    } else if (n == 0) {
      error_ = EIO;  // a write that takes nothing would never end
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorOutput::sync() { return Drain() ? 0 : -1; }
