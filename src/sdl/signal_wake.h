// Wakes SDL's wait for input when a stop signal is caught. SDL retries its
// own wait when a signal interrupts it, so the flag the handler sets would
// be seen only at the next input: a thread of its own sleeps in poll() on
// the stop signal's descriptor and pushes one SDL event when it becomes
// readable, which SDL_WaitEvent returns at once.
#pragma once

#include <SDL.h>

#include <string>
#include <thread>

class SignalWake {
 public:
  SignalWake() = default;
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;
  ~SignalWake() { Stop(); }

  // Starts the thread, which pushes one event of `event_type` once
  // `stop_fd` is readable (already, or later) and then ends. The
  // descriptor is never read: its byte stays for others to see. SDL must
  // be initialised until Stop. False with the reason when no thread could
  // be started.
  bool Start(int stop_fd, Uint32 event_type, std::string* reason);

  // Tells the thread to end and waits for it; nothing when none runs.
  void Stop();

  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  int end_[2] = {-1, -1};  // a byte written here ends the thread
};
