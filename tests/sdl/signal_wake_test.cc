// The thread that wakes SDL's wait for a stop signal: it pushes one event
// when the descriptor is readable, before or after it starts, leaves the
// descriptor's byte alone, pushes nothing when stopped first, and leaves
// the stop signals to the program's other threads.
#include "sdl/signal_wake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "display/stop_signals.h"

namespace {

// A bound on a wait that should end at once, so that a thread that never
// pushes fails the test instead of hanging it.
constexpr int kHangMs = 30000;

class SignalWakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    event_type_ = SDL_RegisterEvents(1);
    ASSERT_NE(event_type_, static_cast<Uint32>(-1));
    ASSERT_EQ(pipe2(stop_, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    wake_.Stop();
    for (int fd : stop_)
      if (fd >= 0) close(fd);
    SDL_Quit();
  }

  void Signal() {
    const char byte = 1;
    ASSERT_EQ(write(stop_[1], &byte, 1), 1);
  }
  // The descriptor is still readable: its byte was not taken.
  bool StillReadable() {
    pollfd fd{stop_[0], POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
  }
  // The events of the wake's type waiting in SDL's queue.
  int Pushed() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, event_type_, event_type_);
  }

  SignalWake wake_;
  Uint32 event_type_ = 0;
  int stop_[2] = {-1, -1};
  std::string reason_;
};

TEST_F(SignalWakeTest, ReadableDescriptorWakesTheWaitWithOneEvent) {
  struct Case {
    const char* name;
    bool before_start;
  };
  for (const Case& c : {Case{"signal after the start", false}, Case{"signal before", true}}) {
    SCOPED_TRACE(c.name);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (c.before_start) Signal();
    ASSERT_TRUE(wake_.Start(stop_[0], event_type_, &reason_)) << reason_;
    if (!c.before_start) Signal();
    SDL_Event woken{};
    ASSERT_EQ(SDL_WaitEventTimeout(&woken, kHangMs), 1) << "the wait was not woken";
    EXPECT_EQ(woken.type, event_type_);
    wake_.Stop();
    EXPECT_EQ(Pushed(), 0) << "one event only";
    EXPECT_TRUE(StillReadable()) << "the byte is left for others";
    char bytes[8];
    while (read(stop_[0], bytes, sizeof bytes) > 0) {
    }
  }
}

TEST_F(SignalWakeTest, StoppedBeforeAnySignalPushesNothing) {
  ASSERT_TRUE(wake_.Start(stop_[0], event_type_, &reason_)) << reason_;
  EXPECT_TRUE(wake_.running());
  wake_.Stop();
  EXPECT_FALSE(wake_.running());
  Signal();  // too late: nobody watches any more
  EXPECT_EQ(Pushed(), 0);
  wake_.Stop();  // twice is harmless
}

TEST_F(SignalWakeTest, StartsAgainAfterAStop) {
  ASSERT_TRUE(wake_.Start(stop_[0], event_type_, &reason_)) << reason_;
  wake_.Stop();
  ASSERT_TRUE(wake_.Start(stop_[0], event_type_, &reason_)) << reason_;
  Signal();
  SDL_Event woken{};
  ASSERT_EQ(SDL_WaitEventTimeout(&woken, kHangMs), 1) << "the wait was not woken";
  EXPECT_EQ(woken.type, event_type_);
}

// The program's own stop signals: a caught one reaches the handler in the
// starting thread, whose mask is as it was, and the thread wakes the wait.
TEST_F(SignalWakeTest, CaughtStopSignalWakesTheWait) {
  CatchStopSignals();
  ForgetStopSignal();
  sigset_t before, after;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  ASSERT_TRUE(wake_.Start(StopSignalFd(), event_type_, &reason_)) << reason_;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << StopSignalName(signal);
  // to the process, as kill(1) sends it: only this thread may take it
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  SDL_Event woken{};
  ASSERT_EQ(SDL_WaitEventTimeout(&woken, kHangMs), 1) << "the wait was not woken";
  EXPECT_EQ(woken.type, event_type_);
  EXPECT_EQ(StopSignal(), SIGTERM);
  wake_.Stop();
  ForgetStopSignal();
}

}  // namespace
