// objedit's command line: --help and --version answer on standard output
// without a window; --desktop and one FILE open the window; an unknown
// option or a second FILE is one usage line and status 2.
//
// Every run has no display to open a window on, so a run that tried would
// end with status 1 and "cannot open a window" instead.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objedit_version.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

class ObjeditCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // X11 only (as objedit asks by itself), with nowhere to show a window
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  ProgramRun Run(const Args& args) {
    Args argv{OBJEDIT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, folder_.path());
  }

  ScopedTempDir folder_;
};

TEST_F(ObjeditCommand, HelpAndVersionOnStandardOutputWithoutAWindow) {
  struct Case {
    Args args;
    std::string start;  // of standard output
  } cases[] = {
      {{"--help"}, "Usage: objedit [--desktop] [FILE]\n"},
      {{"-h"}, "Usage: objedit [--desktop] [FILE]\n"},
      {{"--version"}, "objedit " OBJEDIT_VERSION "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun run = Run(c.args);
    EXPECT_TRUE(run.exited(0)) << run.output;
    EXPECT_EQ(run.out.substr(0, c.start.size()), c.start);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{});
  }
  EXPECT_EQ(Run({"--version"}).out, "objedit " OBJEDIT_VERSION "\n");
}

TEST_F(ObjeditCommand, UnknownOptionsAndASecondFileAreOneUsageLineAndStatus2) {
  struct Case {
    Args args;
    std::string named;  // the argument the line names
  } cases[] = {
      {{"objects", "more"}, "more"},
      {{"--desktop", "a", "b"}, "b"},
      {{"a", "--desktop", "b"}, "b"},
      {{"--desktop", "--desktops"}, "--desktops"},
      {{"--", "a", "--"}, "--"},
      {{"--verbose"}, "--verbose"},
      {{"-v"}, "-v"},
      {{"--help=all"}, "--help=all"},
      {{"--version", "extra"}, "extra"},
      {{"--help", "--version"}, "--version"},
      {{"wall", "--help"}, "--help"},
      {{""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun run = Run(c.args);
    EXPECT_TRUE(run.exited(2)) << run.output;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "objedit: unexpected argument \"" + c.named +
                           "\"; usage: objedit [--desktop] [FILE] | --help | --version\n");
    EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{});
  }
}

TEST_F(ObjeditCommand, WithoutArgumentsOrWithOneFileItOpensTheWindow) {
  // the window is the only thing it tries; here that fails as it always
  // has, and the box the desktop way cannot be had either
  for (const Args& args : {Args{}, Args{"objects"}, Args{"shelf/objects"}, Args{"--desktop"},
                           Args{"--desktop", "a"}, Args{"--", "-odd"}, Args{"-"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
    const ProgramRun run = Run(args);
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("objedit: cannot open a window: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{});
  }
}

// A store that no save could reach is refused before the window opens,
// so that nothing is painted in vain and nothing is kept anywhere.
TEST_F(ObjeditCommand, AStorePathThroughAFileIsRefusedAtOnce) {
  ASSERT_EQ(mkdir(folder_.File("lx").c_str(), 0755), 0);
  WriteFileOrDie(folder_.File("lx/afile"), "");
  const struct {
    const char* file;
    std::string err;
  } cases[] = {
      {"lx/afile/..",
       "objedit: lx/afile/../objects: could not open its folder: Not a directory (its path goes "
       "through a file)\n"},
      {"missing/..",
       "objedit: missing/../objects: could not open its folder: No such file or directory (its "
       "path goes back out of a missing folder)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = Run({c.file});
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(FolderEntries(folder_.File("lx")), std::vector<std::string>{"afile"});
    EXPECT_FALSE(FileExists(folder_.state() + "/objedit"));
  }
}

// A FIFO or a device in the store's place is refused before the window
// opens too: no save replaces it, so a picture painted there could only
// go to the history. The line says when objedit works.
TEST_F(ObjeditCommand, AStoreThatIsAFifoOrADeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(folder_.File("ff").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(folder_.File("game").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(folder_.File("game/objects").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", folder_.File("null").c_str()), 0);
  const struct {
    const char* file;
    std::string err;
  } cases[] = {
      {"ff",
       "objedit: ff: is not a regular file; objedit ff works once ff is moved aside, since a save "
       "replaces only a regular file\n"},
      {"game",
       "objedit: game/objects: is not a regular file; objedit game/objects works once "
       "game/objects is moved aside, since a save replaces only a regular file\n"},
      {"null",
       "objedit: null: is not a regular file; objedit null works once null is moved aside, since "
       "a save replaces only a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = Run({c.file});
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string>{"ff", "game", "null"}));
    EXPECT_FALSE(FileExists(folder_.state() + "/objedit"));
  }
}

// SDL_VIDEODRIVER set but empty counts as unset, and a name that is no
// driver showing a picture is refused: either way one line and status 1,
// never a run with no window. A watchdog kills a run that would not end.
TEST_F(ObjeditCommand, NoDriverThatShowsAPictureIsOneLineAndStatus1) {
  const struct {
    const char* driver;
    const char* start;  // of the line
  } cases[] = {
      {"", "objedit: cannot open a window: "},
      {"evdev", "objedit: cannot open a window: SDL_VIDEODRIVER names \"evdev\", which is not "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    const ProgramRun run = RunProgram({"timeout", "-s", "KILL", "20", OBJEDIT_PATH}, folder_.path());
    EXPECT_TRUE(run.exited(1)) << "status " << run.status << ": " << run.output;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
