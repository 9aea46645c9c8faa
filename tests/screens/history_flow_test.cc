// The five ways a picture used to be lost, each run through the screens
// over the headless backend, then got back with objtool restore byte for
// byte: a press on the wrong kind, a second key, a store with text that
// cannot be read, a failed save, and a store the user may only read.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/run_program.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"
#include "tools/objtool.h"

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
  EXPECT_EQ(run.error_output, "");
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
  EXPECT_EQ(run.error_output,
            "objedit: the picture was not saved; it is kept in the history: objtool restore 1 "
            "--kind KIND puts it back\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);

  // a picture without a kind needs one
  const ToolResult no_kind = Objtool({"restore", "1"});
  EXPECT_EQ(no_kind.status, 2);
  EXPECT_EQ(no_kind.err,
            "objtool: restore: entry 1 is a picture that was never given a kind; say where it goes "
            "with --kind K\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_store_);

  const ToolResult restored = Objtool({"restore", "1", "--kind", "player"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  StorePictures expected = stored_;
  expected[2] = PaintedNew();
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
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
  EXPECT_EQ(run.error_output,
            "objedit: objects: reading stopped at line 5, so the text from there on is not in the "
            "saved store; objtool restore 1 gives the old store back\n");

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
  EXPECT_EQ(run.error_output,
            "objedit: could not save the picture: objects: is a directory; it is kept in the "
            "history: objtool restore 1\n");

  ASSERT_EQ(rmdir(kStoreName), 0);
  const ToolResult restored = Objtool({"restore", "1"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText({PaintedNew(), ObjectImage{}, ObjectImage{}}));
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
  EXPECT_EQ(run.error_output,
            "objedit: could not save the picture: objects: is read-only; it is kept in the "
            "history: objtool restore 1\n");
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

}  // namespace
