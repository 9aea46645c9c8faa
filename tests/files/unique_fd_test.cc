// The descriptor holder: closes what it holds when it goes, when it is
// given another, and never what it gave up.
#include "files/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Whether `fd` is an open descriptor of this process.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesItsDescriptorWhenItGoes) {
  int fd = -1;
  {
    const UniqueFd held(OpenNull());
    fd = held.get();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(UniqueFd, ResetClosesTheOldOneAndHoldsTheNew) {
  UniqueFd held(OpenNull());
  const int old = held.get();
  const int next = OpenNull();
  ASSERT_GE(old, 0);
  ASSERT_GE(next, 0);
  held.reset(next);
  EXPECT_FALSE(IsOpen(old));
  EXPECT_TRUE(IsOpen(next));
  EXPECT_EQ(held.get(), next);
}

TEST(UniqueFd, ReleaseGivesItUpOpen) {
  int fd = -1;
  {
    UniqueFd held(OpenNull());
    fd = held.release();
    EXPECT_EQ(held.get(), -1);
  }
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsOpen(fd));
  EXPECT_EQ(close(fd), 0);
}

TEST(UniqueFd, HoldingNothingClosesNothing) {
  // a holder of -1, and one reset to -1, leave every other descriptor open
  const int other = OpenNull();
  ASSERT_GE(other, 0);
  {
    UniqueFd empty;
    EXPECT_EQ(empty.get(), -1);
    UniqueFd held(-1);
    held.reset(-1);
  }
  EXPECT_TRUE(IsOpen(other));
  EXPECT_EQ(close(other), 0);
}

}  // namespace
