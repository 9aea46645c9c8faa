/*
 * Turns a caught signal into a readable descriptor: Wake fills the pipe, Drain empties it, and -1
 * in fds_ marks it closed.
 */
#include "display/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool SignalPipe::Open() {
  if (fds_[0] >= 0) return true;
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  fds_[0] = fds_[1] = -1;
  return false;
}

void SignalPipe::Close() {
  for (int& fd : fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void SignalPipe::Wake() const {
  if (fds_[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  // a full pipe is woken already
  const ssize_t ignored = write(fds_[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void SignalPipe::Drain() const {
  char bytes[16];
  // The read end is non-blocking, so an empty pipe ends the loop with -1.
  while (fds_[0] >= 0 && read(fds_[0], bytes, sizeof bytes) > 0) {
  }
}
