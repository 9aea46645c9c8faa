// The five ways a picture used to be lost, each run through the screens
// over the headless backend, then got back with objtool restore byte for
// byte: a press on the wrong kind, a second key, a store with text that
// cannot be read, a failed save, and a store the user may only read.
#include <grp.h>
#include <csignal>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/stop_signals.h"
#include "objtool/objtool.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;
using Script = std::vector<headless::Step>;

// The program from its main menu, as a user clicks through it.
ScreenRun RunObjedit(const Script& script) { return RunProgram(script); }

// The program run as the user `uid` of group `gid` in effect: the file
// checks are that user's, and the test gets its own ids back after.
ScreenRun RunObjeditAs(uid_t uid, gid_t gid, const Script& script) {
  std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)) + 1);
  const int group_count = getgroups(static_cast<int>(groups.size()), groups.data());
  const uid_t own_uid = geteuid();
  const gid_t own_gid = getegid();
  if (group_count < 0 || setgroups(0, nullptr) != 0 || setegid(gid) != 0 || seteuid(uid) != 0) {
    ADD_FAILURE() << "cannot become user " << uid;
    return ScreenRun();
  }
  ScreenRun run = RunProgram(script);
  if (seteuid(own_uid) != 0 || setegid(own_gid) != 0 ||
      setgroups(static_cast<size_t>(group_count), groups.data()) != 0)
    ADD_FAILURE() << "cannot become user " << own_uid << " again";
  return run;
}

struct ToolResult {
  int status;
  std::string out;
  std::string err;
};

ToolResult Objtool(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunObjtool(args, out, err, false);
  return {status, out.str(), err.str()};
}

// Centre of the interior of canvas cell (c, r).
headless::Step PaintCell(int c, int r) { return Press(282 + 5 * c, 290 + 5 * r); }

const headless::Step kNewObject = Press(300, 152);
const headless::Step kOpenObject = Press(300, 183);
// the save dialog's kind buttons, and the open dialog's floor
const headless::Step kSaveWall = Press(250, 245);
const headless::Step kSaveFloor = Press(330, 245);
const headless::Step kSavePlayer = Press(410, 245);
const headless::Step kOpenFloor = Press(320, 245);
const headless::Step kOpenPlayer = Press(440, 245);

StorePictures Stored() {
  StorePictures pictures;
  for (int k = 0; k < kImageCells; ++k) {
    pictures[0][k] = k % 16;
    pictures[1][k] = (k / 12) % 15;  // never white
    pictures[2][k] = (k * 7) % 16;
  }
  return pictures;
}

// A new picture with white in column 1, row 0, as kNewObject then
// PaintCell(1, 0) leaves it.
ObjectImage PaintedNew() {
  ObjectImage picture{};
  picture[CellIndex(1, 0)] = 15;
  return picture;
}

class HistoryFlow : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
  const StorePictures stored_ = Stored();
  const std::string old_store_ = StoreText(stored_);
};

// Case 1: the picture saved as floor by mistake; the old floor comes back.
TEST_F(HistoryFlow, MisclickedKindGivesTheOldPictureBack) {
  WriteFileOrDie(kStoreName, old_store_);
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Key(), kSaveFloor});
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(StampsNamed(run.error_output), "");
  ASSERT_NE(ReadFileOrDie(kStoreName), old_store_);

  const ToolResult restored = Objtool({"restore", "1", "--kind", "floor"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);
  // and the restore itself can be undone: the mistaken store is entry 1 now
  const ToolResult undone = Objtool({"restore", "1"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  StorePictures mistaken = stored_;
  mistaken[1] = PaintedNew();
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(mistaken));
}

// Case 2: two keys leave the editor and the save dialog without saving.
TEST_F(HistoryFlow, SecondKeyKeepsThePictureForAnyKind) {
  WriteFileOrDie(kStoreName, old_store_);
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Key(), Key()});
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: the picture was not saved; it is kept in the history: objtool restore STAMP "
            "--kind KIND puts it back\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);

  // a picture without a kind needs one
  const ToolResult no_kind = Objtool({"restore", "1"});
  EXPECT_EQ(no_kind.status, 2);
  EXPECT_EQ(no_kind.err,
            "objtool: restore: entry 1 is a picture that was never given a kind; say where it goes "
            "with --kind K; see objtool restore --help\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);

  const ToolResult restored = Objtool({"restore", "1", "--kind", "player"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  StorePictures expected = stored_;
  expected[2] = PaintedNew();
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

// A picture opened from a kind and changed is kept as that kind's, however
// the run ends without saving it: the line, the listing and the entry say
// so, and objtool restore puts it back there without being told; --kind
// still puts it elsewhere.
TEST_F(HistoryFlow, PictureStartedFromAKindIsKeptAsThatKind) {
  CatchStopSignals();
  const Script changed = {kOpenObject, kOpenPlayer, Move(320, 200), PaintCell(1, 0),
                          Move(200, 200)};
  const std::string hint = "the picture was not saved; it is kept in the history as the player: "
                           "objtool restore STAMP puts it back\n";
  struct Case {
    const char* end;
    Script steps;  // after the change
    int status;
    std::string line;
    const char* listed;
  };
  const std::vector<Case> cases = {
      {"a key, then a key", {Key(), Key()}, 0, "objedit: " + hint, "discarded player"},
      {"a signal in the editor", {headless::Signal(SIGINT)}, 128 + SIGINT,
       "objedit: ended by SIGINT; " + hint, "discarded player"},
      {"a signal in the save dialog", {Key(), Move(10, 10), headless::Signal(SIGTERM)},
       128 + SIGTERM, "objedit: ended by SIGTERM; " + hint, "discarded player"},
      // the screen lost: the run's own entry holds the picture
      {"a run whose screen was lost", {}, -1,
       "objedit: headless: the input script ran out after 5 steps; " + hint, "unsaved player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    ScopedTempDir dir;
    WriteFileOrDie(kStoreName, old_store_);
    ForgetStopSignal();
    Script script = changed;
    script.insert(script.end(), c.steps.begin(), c.steps.end());
    const ScreenRun run = RunObjedit(script);
    EXPECT_EQ(run.ran_out, c.status < 0);
    if (c.status >= 0) {
      EXPECT_EQ(run.status, c.status);
    }
    EXPECT_EQ(StampsNamed(run.error_output), c.line);

    const ToolResult listing = Objtool({"history", "--plain"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find(std::string("  ") + c.listed + " "), std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find(" player differs "), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("in no kind"), std::string::npos) << listing.out;

    const ToolResult restored = Objtool({"restore", "1"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    StorePictures expected = stored_;
    expected[2][CellIndex(1, 0)] = 15;
    EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    // the picture's entry is 2 now; told to, it goes to the wall
    const ToolResult elsewhere = Objtool({"restore", "2", "--kind", "wall"});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    expected[0] = expected[2];
    EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
  }
  ForgetStopSignal();
}

// Case 3: "5.0" on line 5 stops the reading; the save says so and the old
// store, text and all, comes back.
TEST_F(HistoryFlow, SaveOverUnreadTextSaysSoAndTheOldStoreComesBack) {
  std::string damaged = old_store_;
  const size_t line5 = [&] {
    size_t at = 0;
    for (int line = 1; line < 5; ++line) at = damaged.find('\n', at) + 1;
    return at;
  }();
  damaged.replace(line5, damaged.find('\n', line5) - line5, "5.0");
  WriteFileOrDie(kStoreName, damaged);
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Key(), kSavePlayer});
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: objects: reading stopped at line 5, so the text from there on is not in the "
            "saved store; objtool restore STAMP gives the old store back\n");

  const ToolResult restored = Objtool({"restore", "1"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), damaged);
}

// Case 4: the save fails (the store is a folder); the picture is kept with
// its kind and goes there once the store can be written.
TEST_F(HistoryFlow, FailedSaveKeepsThePictureWithItsKind) {
  ASSERT_EQ(mkdir(kStoreName, 0755), 0);
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Key(), kSaveWall});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: could not save the picture: objects: is a directory; it is kept in the "
            "history: objtool restore STAMP\n");

  ASSERT_EQ(rmdir(kStoreName), 0);
  const ToolResult restored = Objtool({"restore", "1"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText({PaintedNew(), ObjectImage{}, ObjectImage{}}));
}

// A store whose folder is not there (yet): the save fails, the picture is
// kept, and the hint gives it back once the folder is made.
TEST_F(HistoryFlow, StoreInAMissingFolderKeepsTheFailedSave) {
  const std::string store = "new shelf/objects";
  const ScreenRun run = RunProgram({kNewObject, PaintCell(1, 0), Key(), kSaveWall}, store);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: could not save the picture: new shelf/objects: could not open its folder: "
            "No such file or directory; it is kept in the history: objtool restore STAMP "
            "'new shelf/objects'\n");

  ASSERT_EQ(mkdir("new shelf", 0755), 0);
  const ToolResult restored = Objtool({"restore", "1", store});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie(store), StoreText({PaintedNew(), ObjectImage{}, ObjectImage{}}));
}

// Case 5: a store the user may only read. The open dialog shows its
// pictures; the save fails and the picture goes to the history.
TEST_F(HistoryFlow, ReadOnlyStoreShowsItsPreviewsAndKeepsTheFailedSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run objedit as the user nobody";
  struct passwd* nobody = getpwnam("nobody");
  struct group* nogroup = getgrnam("nogroup");
  if (!nobody || !nogroup) GTEST_SKIP() << "there is no user nobody or no group nogroup";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nogroup->gr_gid;
  ASSERT_EQ(chown(dir_.state().c_str(), uid, gid), 0);
  WriteFileOrDie(kStoreName, old_store_);
  ASSERT_EQ(chmod(kStoreName, 0444), 0);
  // the previews: each cell shows its stored colour
  const ScreenRun shown = RunObjeditAs(uid, gid, {kOpenObject, Key()});
  ASSERT_EQ(shown.status, 0) << shown.error_output;
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int c = 0; c < kImageColumns; ++c) {
      for (int r = 0; r < kImageRows; ++r) {
        const int x = 160 + 120 * kind + 5 * c + 2;
        const int y = 288 + 5 * r + 2;
        ASSERT_EQ(shown.pixels()[y * 640 + x], stored_[kind][CellIndex(c, r)])
            << "kind " << kind << " cell (" << c << ", " << r << ")";
      }
    }
  }

  // open the floor, paint a cell white, save as floor: refused
  const ScreenRun run = RunObjeditAs(uid, gid,
                                     {kOpenObject, Move(320, 200), kOpenFloor, Move(320, 200),
                                      Press(580, 60), PaintCell(1, 0), Key(), kSaveFloor});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: could not save the picture: objects: is read-only; it is kept in the "
            "history: objtool restore STAMP\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);

  // once the store may be written, the picture goes back as floor; the
  // restore runs as this test's user, whose own the history must be
  ASSERT_EQ(chmod(kStoreName, 0644), 0);
  ASSERT_EQ(RunProgram({"chown", "-R", std::to_string(geteuid()) + ":" + std::to_string(getegid()),
                        dir_.state()})
                .status,
            0);
  const ToolResult restored = Objtool({"restore", "1"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  StorePictures expected = stored_;
  expected[1][CellIndex(1, 0)] = 15;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

// A picture left by a key as the editor started it (new and all black,
// opened and unchanged, or painted back as it was) is in the store already:
// no entry and no line. A changed one is kept.
TEST_F(HistoryFlow, UntouchedPictureLeftByAKeyKeepsNothing) {
  const headless::Step pick_black = Press(40, 10);
  struct Case {
    const char* what;
    Script script;
    bool kept;
  } cases[] = {
      {"new, no cell painted", {kNewObject, Key(), Key()}, false},
      {"opened, no cell painted", {kOpenObject, kOpenFloor, Move(320, 200), Key(), Key()}, false},
      {"painted back to black",
       {kNewObject, PaintCell(1, 0), pick_black, PaintCell(1, 0), Key(), Key()},
       false},
      {"new, one cell painted", {kNewObject, PaintCell(1, 0), Key(), Key()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteFileOrDie(kStoreName, old_store_);
    const ScreenRun run = RunObjedit(c.script);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(run.steps_left, 0);
    EXPECT_EQ(run.error_output.empty(), !c.kept) << run.error_output;
    const ToolResult history = Objtool({"history"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(history.out.find("has no history yet") != std::string::npos, !c.kept)
        << history.out;
    EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);
  }
}

// A store given by name: the hints name it, and objtool restore with that
// name puts the failed save where it was meant to go.
TEST_F(HistoryFlow, ANamedStoreIsTheOneTheHintsName) {
  ASSERT_EQ(mkdir("shelf", 0755), 0);
  ASSERT_EQ(mkdir("shelf/objects", 0755), 0);
  const ScreenRun failed =
      RunProgram({kNewObject, PaintCell(1, 0), Key(), kSaveWall}, "shelf/objects");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(StampsNamed(failed.error_output),
            "objedit: could not save the picture: shelf/objects: is a directory; it is kept in "
            "the history: objtool restore STAMP shelf/objects\n");
  ASSERT_EQ(rmdir("shelf/objects"), 0);
  const ToolResult restored = Objtool({"restore", "1", "shelf/objects"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie("shelf/objects"), StoreText({PaintedNew(), ObjectImage{}, ObjectImage{}}));

  const ScreenRun left = RunProgram({kNewObject, PaintCell(1, 0), Key(), Key()}, "shelf/objects");
  EXPECT_EQ(StampsNamed(left.error_output),
            "objedit: the picture was not saved; it is kept in the history: objtool restore STAMP "
            "shelf/objects --kind KIND puts it back\n");
  EXPECT_FALSE(FileExists(kStoreName));
}

}  // namespace

// A stop signal ends objedit as a key would: 128 + the signal, one line,
// and a picture being edited or being saved is kept in the history.
TEST_F(HistoryFlow, StopSignalKeepsThePictureAndSaysHowToRestoreIt) {
  CatchStopSignals();
  struct Case {
    const char* where;
    Script script;
    bool picture;
  };
  const std::vector<Case> places = {
      {"main menu", {}, false},
      {"editor", {kNewObject, PaintCell(1, 0)}, true},
      {"save dialog", {kNewObject, PaintCell(1, 0), Key(), Move(10, 10)}, true},
      {"open dialog", {kOpenObject}, false},
  };
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (const Case& place : places) {
      SCOPED_TRACE(std::string(StopSignalName(signal)) + " in the " + place.where);
      WriteFileOrDie(kStoreName, old_store_);
      ForgetStopSignal();
      Script script = place.script;
      script.push_back(headless::Signal(signal));
      const ScreenRun run = RunObjedit(script);
      EXPECT_EQ(run.status, 128 + signal);
      EXPECT_TRUE(run.text_mode);
      EXPECT_EQ(run.steps_left, 0);
      const std::string name = StopSignalName(signal);
      if (!place.picture) {
        EXPECT_EQ(StampsNamed(run.error_output), "objedit: ended by " + name + "\n");
        continue;
      }
      EXPECT_EQ(StampsNamed(run.error_output), "objedit: ended by " + name +
                                      "; the picture was not saved; it is kept in the history: "
                                      "objtool restore STAMP --kind KIND puts it back\n");
      EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);
      const ToolResult restored = Objtool({"restore", "1", "--kind", "wall"});
      EXPECT_EQ(restored.status, 0) << restored.err;
      StorePictures expected = stored_;
      expected[0] = PaintedNew();
      EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    }
  }
  ForgetStopSignal();
}

// Another process holds the store's folder lock, and once the save waits
// for it sends the test SIGTERM: the wait ends at once rather than after
// its 10 s, the picture is kept with its kind, and the one line names the
// signal with what the save did.
TEST_F(HistoryFlow, StopSignalWhileTheSaveWaitsGivesUpTheWaitAndKeepsThePicture) {
  CatchStopSignals();
  ForgetStopSignal();
  WriteFileOrDie(kStoreName, old_store_);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t test = getpid();
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || flock(folder, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) _exit(1);
    // the save starts waiting a moment after the lock is taken
    usleep(300 * 1000);
    kill(test, SIGTERM);
    for (;;) pause();
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Move(200, 200), Key(), kSaveWall});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ForgetStopSignal();

  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_EQ(StampsNamed(run.error_output),
            "objedit: waiting for another save of objects\u2026\n"
            "objedit: ended by SIGTERM; could not save the picture: objects: gave up waiting for "
            "another save; it is kept in the history: objtool restore STAMP\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);
  const ToolResult restored = Objtool({"restore", "1"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  StorePictures expected = stored_;
  expected[0] = PaintedNew();
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

// While the editor runs, the picture is kept after each stroke in one
// "unsaved" entry; a run whose screen is lost leaves that entry, with the
// stroke in progress too (kill -9 is run under X, where that one is lost).
TEST_F(HistoryFlow, UnendedRunLeavesItsStrokesInTheUnsavedEntry) {
  WriteFileOrDie(kStoreName, old_store_);
  // two strokes, the second one dragged over two cells, then a press still
  // held when the screen goes (the headless script runs out)
  const ScreenRun run = RunObjedit({kNewObject, PaintCell(1, 0), Move(200, 200), PaintCell(2, 3),
                                    PaintCell(3, 3), Move(200, 200), PaintCell(5, 5)});
  ASSERT_TRUE(run.ran_out);
  const ToolResult listing = Objtool({"history", "--plain"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("  1  "), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find(" unsaved "), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("  2  "), std::string::npos) << "one entry:\n" << listing.out;

  const ToolResult restored = Objtool({"restore", "1", "--kind", "player"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_NE(restored.out.find("(unsaved)"), std::string::npos) << restored.out;
  StorePictures expected = stored_;
  expected[2] = PaintedNew();
  expected[2][CellIndex(2, 3)] = 15;
  expected[2][CellIndex(3, 3)] = 15;
  expected[2][CellIndex(5, 5)] = 15;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

// Every proper end turns the unsaved entry into what it ended with: none
// is left in the history.
TEST_F(HistoryFlow, ProperEndsLeaveNoUnsavedEntry) {
  CatchStopSignals();
  struct Case {
    const char* end;
    Script script;
  };
  const std::vector<Case> ends = {
      {"saved", {kNewObject, PaintCell(1, 0), Move(200, 200), Key(), kSaveWall}},
      {"left without saving", {kNewObject, PaintCell(1, 0), Move(200, 200), Key(), Key()}},
      {"a signal in the editor",
       {kNewObject, PaintCell(1, 0), Move(200, 200), headless::Signal(SIGTERM)}},
      {"a signal in the save dialog",
       {kNewObject, PaintCell(1, 0), Move(200, 200), Key(), headless::Signal(SIGHUP)}},
  };
  for (const Case& end : ends) {
    SCOPED_TRACE(end.end);
    WriteFileOrDie(kStoreName, old_store_);
    ForgetStopSignal();
    const ScreenRun run = RunObjedit(end.script);
    EXPECT_FALSE(run.ran_out);
    const ToolResult listing = Objtool({"history", "--plain"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.out.find("unsaved"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("  1  "), std::string::npos) << listing.out;
  }
  ForgetStopSignal();
}
