// Points HOME and XDG_STATE_HOME into a temporary folder for the whole test
// program, so that a screen run outside a test's own folder keeps its
// history there, never in the machine's home. A ScopedTempDir inside a
// test points them into its own folders meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

class TestHome : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/objedit-home-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr) << "mkdtemp " << pattern;
    folder_ = buffer.data();
    setenv("HOME", folder_.c_str(), 1);
    setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
  }
  void TearDown() override {
    if (!folder_.empty()) RemoveTree(folder_);
  }

 private:
  std::string folder_;
};

::testing::Environment* const kTestHome = ::testing::AddGlobalTestEnvironment(new TestHome);

}  // namespace
