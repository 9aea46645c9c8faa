// The stop signals: the first one is noted and wakes a wait, the second
// ends the program at once after its last words, and a crash says them too.
#include "display/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "display/vga.h"
#include "headless/headless.h"

namespace {

void SayLastWords() {
  const char words[] = "console given back\n";
  const ssize_t ignored = write(STDERR_FILENO, words, sizeof words - 1);
  (void)ignored;
}

TEST(StopSignals, FirstIsNotedAndWakesTheWait) {
  CatchStopSignals();
  ForgetStopSignal();
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(StopSignalName(signal));
    pollfd wake{StopSignalFd(), POLLIN, 0};
    ASSERT_GE(wake.fd, 0);
    EXPECT_EQ(poll(&wake, 1, 0), 0) << "nothing to wake for yet";
    EXPECT_EQ(StopSignal(), 0);
    raise(signal);
    EXPECT_EQ(StopSignal(), signal);
    EXPECT_EQ(poll(&wake, 1, 0), 1) << "a wait on the descriptor wakes";
    // the polls take nothing once it is caught
    headless::SetScript({headless::Press(10, 10), headless::Key()});
    EXPECT_EQ(mouse_update(), 0);
    EXPECT_EQ(vga_getkey(), 0);
    EXPECT_EQ(ScreenStopSignal(), signal);
    ForgetStopSignal();
  }
}

TEST(StopSignalsDeathTest, SecondEndsAtOnceAfterTheLastWords) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CatchStopSignals();
        ForgetStopSignal();
        SetLastWords(SayLastWords);
        raise(SIGTERM);
        raise(SIGINT);
        _exit(0);  // not reached
      },
      ::testing::KilledBySignal(SIGINT), "console given back");
}

TEST(StopSignalsDeathTest, CrashSaysTheLastWords) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetLastWords(SayLastWords);
        raise(SIGABRT);
        _exit(0);  // not reached
      },
      ::testing::KilledBySignal(SIGABRT), "console given back");
}

}  // namespace
