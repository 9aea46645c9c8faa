// Where export writes and what a failure leaves: a regular image is
// replaced only by a complete one, anything else is written straight to
// and never removed, and nothing but the run's own new file ever goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// A character device like /dev/full (1, 7), made in the test's folder;
// false where this process may not make or open one.
bool MakeFullDevice(const std::string& path) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool IsFullDevice(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 7);
}

std::string LinkTarget(const std::string& path) {
  char buffer[256];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? "<not a link>" : std::string(buffer, static_cast<size_t>(n));
}

void ExpectTheImage(const std::string& path) {
  const RawPng png = ReadRawPng(path);
  EXPECT_EQ(png.width, 48);
  EXPECT_EQ(png.height, 12);
  ASSERT_EQ(png.pixels.size(), 48u * 12u);
  EXPECT_EQ(png.pixels[0 * 48 + 16 + 0], PalettePictures()[1][CellIndex(0, 0)]);
}

class ObjtoolExport : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileOrDie("objects", StoreText(PalettePictures())); }
  ScopedTempDir folder_;
};

// Failures on targets that are not regular files: one line, and the
// device and every link left as they were.
TEST_F(ObjtoolExport, DevicesAndLinksToThemSurviveAFailure) {
  if (!MakeFullDevice("full")) GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
  ASSERT_EQ(symlink("full", "link"), 0);
  ASSERT_EQ(symlink("/proc/self/fd/1", "stdout-link"), 0);
  struct Case {
    const char* script;
    std::string err;
  } cases[] = {
      {"exec \"$OBJTOOL\" export -o full", "objtool: full: No space left on device\n"},
      {"exec \"$OBJTOOL\" export -o link", "objtool: link: No space left on device\n"},
      {"exec \"$OBJTOOL\" export -o - > full", "objtool: -: No space left on device\n"},
      {"exec \"$OBJTOOL\" export -o stdout-link > full",
       "objtool: stdout-link: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ProgramRun run = Shell(c.script, folder_.path());
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(IsFullDevice("full"));
    EXPECT_EQ(LinkTarget("link"), "full");
    EXPECT_EQ(LinkTarget("stdout-link"), "/proc/self/fd/1");
    EXPECT_EQ(FolderEntries(folder_.path()), (Names{"full", "link", "objects", "stdout-link"}));
  }
}

TEST_F(ObjtoolExport, StraightIntoAFifoAndThroughALinkToStandardOutput) {
  ASSERT_EQ(symlink("/proc/self/fd/1", "stdout-link"), 0);
  const ToolRun run = RunTool({"export", "-o", "stdout-link"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  WriteFileOrDie("got.png", run.out);
  ExpectTheImage("got.png");
  EXPECT_EQ(LinkTarget("stdout-link"), "/proc/self/fd/1");

  const ProgramRun fifo = Shell(
      "mkfifo out.fifo || exit 9; (exec cat out.fifo > fifo.png) & r=$!; "
      "\"$OBJTOOL\" export -o out.fifo; s=$?; wait $r; exit $s",
      folder_.path());
  EXPECT_EQ(fifo.exit_code(), 0) << fifo.err;
  ExpectTheImage("fifo.png");
  struct stat st;
  ASSERT_EQ(lstat("out.fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A regular image is replaced whole, through a link as well, which stays a
// link; a new name is created; no new file is left behind.
TEST_F(ObjtoolExport, RegularImagesReplacedWhole) {
  WriteFileOrDie("old.png", "the previous image");
  ASSERT_EQ(chmod("old.png", 0640), 0);
  ASSERT_EQ(symlink("old.png", "link.png"), 0);
  ASSERT_EQ(symlink("new.png", "dangling.png"), 0);
  const std::string longest(255, 'n');  // the longest name a folder takes
  WriteFileOrDie(longest, "the previous image");
  for (const std::string& out : {std::string("link.png"), std::string("dangling.png"),
                                 std::string("fresh.png"), longest}) {
    SCOPED_TRACE(out);
    const ToolRun run = RunTool({"export", "-o", out}, folder_.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ExpectTheImage(out);
  }
  EXPECT_EQ(LinkTarget("link.png"), "old.png");
  EXPECT_EQ(LinkTarget("dangling.png"), "new.png");
  struct stat st;
  ASSERT_EQ(stat("old.png", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced image's permissions
  EXPECT_EQ(FolderEntries(folder_.path()),
            (Names{"dangling.png", "fresh.png", "link.png", "new.png", longest, "objects",
                   "old.png"}));
}

// The description and the image are one file, by name, link, hard link or
// folder link: refused before anything is written, whether the file exists
// or not.
TEST_F(ObjtoolExport, TheDescriptionNeverWritesOverTheImage) {
  WriteFileOrDie("old.png", "the previous image");
  ASSERT_EQ(symlink("old.png", "link.json"), 0);
  ASSERT_EQ(symlink("new.png", "dangling.json"), 0);
  ASSERT_EQ(link("old.png", "hard.json"), 0);
  ASSERT_EQ(mkdir("pics", 0755), 0);
  ASSERT_EQ(symlink("pics", "pics-link"), 0);
  const Names before = FolderEntries(folder_.path());
  struct Case {
    std::string image;
    std::string json;
  } cases[] = {
      {"new.png", "new.png"},   {"new.png", "./new.png"},     {"new.png", "dangling.json"},
      {"old.png", "old.png"},   {"old.png", "link.json"},     {"link.json", "old.png"},
      {"old.png", "hard.json"}, {"pics/a.png", "pics-link/a.png"},
      {"pics-link/../new.png", "new.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image + " and " + c.json);
    const ToolRun run = RunTool({"export", "-o", c.image, "--json", c.json}, folder_.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "objtool: " + c.json + ": is the image " + c.image +
                           "; the description needs a file of its own\n");
    EXPECT_EQ(ReadFileOrDie("old.png"), "the previous image");
    EXPECT_EQ(FolderEntries(folder_.path()), before);
    EXPECT_EQ(FolderEntries(folder_.File("pics")), Names{});
  }
  // two files of their own are written, the description naming the image
  const ToolRun run = RunTool({"export", "-o", "link.json", "--json", "new.png"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ExpectTheImage("old.png");
  EXPECT_NE(ReadFileOrDie("new.png").find("\"image\": \"link.json\""), std::string::npos);
}

// The description is JSON, which holds only UTF-8: an image whose name is
// not is refused before anything is written; any UTF-8 name is escaped.
TEST_F(ObjtoolExport, TheDescriptionIsAlwaysValidJson) {
  const Names before = FolderEntries(folder_.path());
  for (const std::string name : {"\xff.png", "caf\xc3.png", "\xc0\xaf.png", "\xed\xa0\x80.png"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool({"export", "-o", name, "--json", "d.json"}, folder_.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "objtool: " + name +
                           ": its name is not UTF-8, which the JSON description cannot hold; "
                           "nothing exported\n");
    EXPECT_EQ(FolderEntries(folder_.path()), before);
  }
  const ToolRun run = RunTool({"export", "-o", "caf\xc3\xa9 \"\x01\".png", "--json", "d.json"},
                              folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(ReadFileOrDie("d.json").find("\"image\": \"caf\xc3\xa9 \\\"\\u0001\\\".png\""),
            std::string::npos)
      << ReadFileOrDie("d.json");
}

// A failure at any point leaves the previous image byte for byte, and no
// new file: before writing (a value without a colour), while writing (the
// file-size limit), and when the folder takes no new file.
TEST_F(ObjtoolExport, APreviousImageSurvivesAFailure) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* script;
    std::string err;
  } cases[] = {
      {"a store value without a colour",
       [] {
         StorePictures pictures = PalettePictures();
         pictures[0][0] = 99;
         WriteFileOrDie("objects", StoreText(pictures));
       },
       "exec \"$OBJTOOL\" export -o out.png",
       "objtool: objects: the wall's cell (0, 0) holds 99, which is not a colour 0 to 15; nothing "
       "exported\n"},
      // sh counts the limit in blocks of 512 bytes
      {"the file-size limit", [] {}, "ulimit -f 1 && exec \"$OBJTOOL\" export -s 64 -o out.png",
       "objtool: out.png: File too large\n"},
      {"an unknown kind", [] {}, "exec \"$OBJTOOL\" export -k roof -o out.png",
       "objtool: export: unknown kind \"roof\"; the kinds are wall, floor and player; see objtool "
       "export --help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileOrDie("objects", StoreText(PalettePictures()));
    WriteFileOrDie("out.png", "the previous image");
    c.prepare();
    const ProgramRun run = Shell(c.script, folder_.path());
    EXPECT_NE(run.exit_code(), 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFileOrDie("out.png"), "the previous image");
    EXPECT_EQ(FolderEntries(folder_.path()), (Names{"objects", "out.png"}));
  }
}

// SIGINT, SIGTERM or SIGHUP while the image is written: the run's new file
// goes, the old image stays, and the run ends by that signal.
TEST_F(ObjtoolExport, EndingSignalsLeaveOnlyTheOldImage) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFileOrDie("big.png", "the old image");
    bool caught = false;
    int status = 0;
    // a large image takes a while; the signal is sent once its new file is
    // seen, and a run that ends before the signal is tried again
    for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
      const std::string objtool = ObjtoolPath();
      const pid_t run = fork();
      ASSERT_GE(run, 0);
      if (run == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(objtool.c_str(), objtool.c_str(), "export", "-o", "big.png", "--scale", "256",
              static_cast<char*>(nullptr));
        _exit(127);
      }
      for (;;) {
        bool seen = false;
        for (const std::string& name : FolderEntries(".")) seen |= name.rfind(".big.png.objtool-", 0) == 0;
        if (seen) {
          kill(run, signal_number);
          caught = true;
        }
        if (caught || waitpid(run, &status, WNOHANG) == run) break;
      }
      if (caught) {
        waitpid(run, &status, 0);
        // on a loaded machine the export can finish between the look and
        // the kill: that run proves nothing and is tried again
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) caught = false;
      }
      WriteFileOrDie("big.png", "the old image");
    }
    ASSERT_TRUE(caught) << "the new file was never seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(FolderEntries("."), (Names{"big.png", "objects"}));
    EXPECT_EQ(ReadFileOrDie("big.png"), "the old image");
  }
}

}  // namespace
