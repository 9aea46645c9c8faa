// The indexed PNG writer of the screenshots and icons: a complete image
// replaces what stood at its path, and a failure leaves that as it was.
#include "image/png_file.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

const uint8_t kPixels[2 * 2] = {0, 4, 15, 9};

TEST(PngFile, ACompleteImageReplacesTheOldFileAndLeavesNothingElse) {
  ScopedTempDir folder;
  WriteFileOrDie(folder.File("shot.png"), "an older picture");
  Failure error;
  ASSERT_TRUE(WriteIndexedPng(folder.File("shot.png"), 2, 2, kPixels, 16, &error)) << error;
  const std::string written = ReadFileOrDie(folder.File("shot.png"));
  EXPECT_EQ(written.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"shot.png"});
}

TEST(PngFile, AFailureLeavesWhatStoodThereAndNoNewFile) {
  ScopedTempDir folder;
  // a folder in the image's place: the complete image cannot be renamed
  // over it, and the folder and its content must survive
  ASSERT_EQ(mkdir(folder.File("shot.png").c_str(), 0755), 0);
  WriteFileOrDie(folder.File("shot.png/keep"), "kept");
  Failure error;
  EXPECT_FALSE(WriteIndexedPng(folder.File("shot.png"), 2, 2, kPixels, 16, &error));
  EXPECT_EQ(error.step, Step::kRename) << error;
  EXPECT_EQ(error.path, folder.File("shot.png"));
  EXPECT_EQ(error.error, EISDIR) << error;
  EXPECT_EQ(ReadFileOrDie(folder.File("shot.png/keep")), "kept");
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"shot.png"});

  // a folder that does not exist: nothing is made anywhere
  EXPECT_FALSE(WriteIndexedPng(folder.File("none/shot.png"), 2, 2, kPixels, 16, &error));
  EXPECT_EQ(error.step, Step::kFolder) << error;
  EXPECT_EQ(error.path, folder.File("none/shot.png"));
  EXPECT_EQ(error.error, ENOENT) << error;
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"shot.png"});
}

TEST(PngFile, AFailedWriteKeepsTheOldImage) {
  ScopedTempDir folder;
  WriteFileOrDie(folder.File("shot.png"), "an older picture");
  // in a child: a file size limit too small for any PNG, so the write fails
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    Failure error;
    const bool ok = WriteIndexedPng(folder.File("shot.png"), 2, 2, kPixels, 16, &error);
    const bool facts =
        error.step == Step::kWrite && error.error == EFBIG && error.path == folder.File("shot.png");
    _exit(ok ? 0 : facts ? 1 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "0: written anyway, 2: not a write failure on the path";
  EXPECT_EQ(ReadFileOrDie(folder.File("shot.png")), "an older picture");
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"shot.png"});
}

}  // namespace
