// A pipe that a signal handler writes one byte to, so that a wait on
// descriptors (poll) wakes when the signal is caught: the handler itself
// may only note the signal, and the waiting side looks at the note.
#pragma once

class SignalPipe {
 public:
  // Makes the pipe, both ends close-on-exec and non-blocking; false when
  // none could be made (then Wake does nothing and fd is -1).
  bool Open();
  void Close();

  // Writes one byte, errno kept as it was: safe in a signal handler.
  void Wake() const;
  // Reads every byte written so far.
  void Drain() const;
  // Readable once woken until drained; -1 when not open.
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};
