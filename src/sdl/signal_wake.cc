#include "sdl/signal_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "display/stop_signals.h"

namespace {

// The thread's whole life: sleep until the stop signal or the end.
void Watch(int stop_fd, int end_fd, Uint32 event_type) {
  pollfd fds[2] = {{stop_fd, POLLIN, 0}, {end_fd, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // nothing left to wait with
    }
    // told to end: the wait it would wake is over
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      SDL_Event event{};
      event.type = event_type;
      // thread-safe, and wakes a thread asleep in SDL_WaitEvent; should it
      // fail, the flag is still seen at the next input
      SDL_PushEvent(&event);
      return;
    }
  }
}

void CloseBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

}  // namespace

bool SignalWake::Start(int stop_fd, Uint32 event_type, std::string* reason) {
  Stop();
  if (pipe2(end_, O_CLOEXEC) != 0) {
    *reason = std::string("cannot watch for stop signals: ") + std::strerror(errno);
    end_[0] = end_[1] = -1;
    return false;
  }
  // The stop signals go to the other threads: the thread is made with them
  // blocked (a new thread takes its maker's mask), so its poll is never cut
  // short, and a second signal still ends the program as it did.
  const sigset_t stop = StopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stop, &before);
  try {
    thread_ = std::thread(Watch, stop_fd, end_[0], event_type);
  } catch (const std::system_error& error) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    CloseBoth(end_);
    *reason = std::string("cannot watch for stop signals: ") + error.code().message();
    return false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void SignalWake::Stop() {
  if (thread_.joinable()) {
    // the pipe is new and empty: the byte fits
    const char byte = 1;
    while (write(end_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  CloseBoth(end_);
}
