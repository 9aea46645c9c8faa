// The store's history: where it lives, what a save keeps in it and when
// it keeps nothing, its bound, a history that cannot be written, and the
// bounded wait for another save.
#include "store/store_history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Another process that takes the working folder's lock, as a save does,
// and holds it for `hold_ms` milliseconds, or until killed when negative.
// Returns once the lock is held; -1 when that failed.
pid_t HoldFolderLock(int hold_ms) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t holder = fork();
  if (holder == 0) {
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || flock(folder, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) _exit(1);
    if (hold_ms < 0) for (;;) pause();
    usleep(static_cast<useconds_t>(hold_ms) * 1000);
    _exit(0);  // the lock goes with the process
  }
  close(ready[1]);
  char byte;
  const bool held = holder > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (held) return holder;
  if (holder > 0) waitpid(holder, nullptr, 0);
  return -1;
}

class StoreHistoryTest : public ::testing::Test {
 protected:
  // The history of "objects" in the working folder, as a listing finds it.
  std::vector<HistoryEntry> Entries(StoreHistory* history = nullptr) {
    StoreHistory local;
    StoreHistory& h = history ? *history : local;
    std::string error;
    EXPECT_TRUE(h.Open(dir_.File(kStoreName), false, &error)) << error;
    return h.Entries();
  }
  std::string Content(const HistoryEntry& entry) {
    StoreHistory history;
    std::string error;
    EXPECT_TRUE(history.Open(dir_.File(kStoreName), false, &error)) << error;
    return ReadFileOrDie(history.PathOf(entry));
  }
  // A save of an all-`value` floor that collects what it tells.
  bool SaveFloor(int value, std::string* error, std::vector<std::string>* told = nullptr,
                 std::chrono::milliseconds wait = kLockWait) {
    SaveSettings settings;
    settings.lock_wait = wait;
    settings.tell = [told](const std::string& line) {
      if (told) told->push_back(line);
    };
    return RewriteStore(ObjectKind::floor, Filled(value), error, settings);
  }

  ScopedTempDir dir_;
  const std::string old_text_ = StoreText(DistinctPictures());
};

TEST_F(StoreHistoryTest, RootFromXdgStateHomeOrHome) {
  const struct {
    const char* state;  // nullptr: unset
    const char* home;
    const char* root;   // nullptr: no history
  } cases[] = {
      {"/s", "/h", "/s/objedit/history"},
      {"relative/state", "/h", "/h/.local/state/objedit/history"},
      {"", "/h", "/h/.local/state/objedit/history"},
      {nullptr, "/h", "/h/.local/state/objedit/history"},
      {nullptr, nullptr, nullptr},
      {nullptr, "relative", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state ? c.state : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    std::string root;
    std::string error;
    EXPECT_EQ(HistoryRoot(&root, &error), c.root != nullptr) << error;
    if (c.root) {
      EXPECT_EQ(root, c.root);
    }
  }
}

TEST_F(StoreHistoryTest, SaveKeepsTheOldStoreByteForByteOncePerContent) {
  // loose text that a save rewrites: the entry keeps it as it was
  const std::string loose = "  1 2\t3\n+4 005\n";
  WriteFileOrDie(kStoreName, loose);
  std::string error;
  ASSERT_TRUE(SaveFloor(9, &error)) << error;
  StoreHistory history;
  std::vector<HistoryEntry> entries = Entries(&history);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].reason, HistoryReason::kBeforeSave);
  EXPECT_EQ(Content(entries[0]), loose);
  EXPECT_EQ(ReadFileOrDie(history.folder() + "/store-path"), dir_.File(kStoreName) + "\n");
  EXPECT_EQ(history.folder().rfind(dir_.state() + "/objedit/history/objects-", 0), 0u);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName}) << "nothing new beside the store";

  // the same old store again is not kept twice; a save of the same picture
  // keeps the store it replaced
  WriteFileOrDie(kStoreName, loose);
  ASSERT_TRUE(SaveFloor(9, &error)) << error;
  EXPECT_EQ(Entries().size(), 1u);
  ASSERT_TRUE(SaveFloor(9, &error)) << error;
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Content(Entries()[1]), ReadFileOrDie(kStoreName));
  // names sort in the order of keeping
  EXPECT_LT(Entries()[0].name, Entries()[1].name);
}

TEST_F(StoreHistoryTest, MissingOrEmptyStoreKeepsNothing) {
  std::string error;
  ASSERT_TRUE(SaveFloor(3, &error)) << error;  // missing
  EXPECT_TRUE(Entries().empty());
  WriteFileOrDie(kStoreName, "");
  ASSERT_TRUE(SaveFloor(3, &error)) << error;
  EXPECT_TRUE(Entries().empty());
}

TEST_F(StoreHistoryTest, LinkAndPathShareOneHistory) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  WriteFileOrDie("sub/objects", old_text_);
  ASSERT_EQ(symlink("sub/objects", "link"), 0);
  std::string error;
  ASSERT_TRUE(RewriteStoreAt("link", ObjectKind::wall, Filled(1), &error)) << error;
  ASSERT_TRUE(RewriteStoreAt("./sub/../sub/objects", ObjectKind::wall, Filled(2), &error)) << error;
  StoreHistory history;
  ASSERT_TRUE(history.Open(dir_.File("sub/objects"), false, &error)) << error;
  EXPECT_EQ(history.Entries().size(), 2u);
  EXPECT_TRUE(Entries().empty()) << "another store's history is apart";
}

TEST_F(StoreHistoryTest, KeepsTheNewest100AndTheNewestOfEachReason) {
  StoreHistory history;
  std::string error;
  ASSERT_TRUE(history.Open(dir_.File(kStoreName), true, &error)) << error;
  const std::string discarded = "discarded\n";
  ASSERT_TRUE(history.Keep(HistoryReason::kDiscarded, 1, {-1, &discarded}, true, &error)) << error;
  for (int i = 0; i < kHistoryLimit + 1; ++i) {
    const std::string text = std::to_string(i) + "\n";
    ASSERT_TRUE(history.Keep(HistoryReason::kBeforeSave, -1, {-1, &text}, true, &error)) << error;
  }
  // 102 kept: the discarded one stays as the newest of its reason, and the
  // two oldest saves go
  std::vector<HistoryEntry> entries = history.Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(kHistoryLimit));
  EXPECT_EQ(entries[0].reason, HistoryReason::kDiscarded);
  EXPECT_EQ(entries[0].kind, 1);
  EXPECT_EQ(ReadFileOrDie(history.PathOf(entries[1])), "2\n");
  EXPECT_EQ(ReadFileOrDie(history.PathOf(entries.back())), "100\n");
  // the 101st before-save drops the oldest one
  const std::string more = "more\n";
  ASSERT_TRUE(history.Keep(HistoryReason::kBeforeSave, -1, {-1, &more}, true, &error)) << error;
  entries = history.Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(kHistoryLimit));
  EXPECT_EQ(ReadFileOrDie(history.PathOf(entries[1])), "3\n");
}

// A history that cannot be written: a file stands where its folder must be,
// which stops root as well as anyone.
TEST_F(StoreHistoryTest, UnwritableHistoryWarnsOrRefuses) {
  WriteFileOrDie(dir_.state() + "/objedit", "in the way");
  const struct {
    const char* what;
    std::string store;
    bool saved;
    std::string said;  // the warning, or the error
  } cases[] = {
      {"a store read whole: saved with one warning", old_text_, true,
       "the old objects was not kept in its history: could not make " + dir_.state() +
           "/objedit/history: Not a directory"},
      {"a store with text not read: refused", "1\n2\n3\n4\n5.0\n6\n", false,
       "objects holds text from line 5 on that this save would drop, and its history could not "
       "keep a copy (could not make " + dir_.state() + "/objedit/history: Not a directory); the "
       "picture could not be kept either: could not make " + dir_.state() +
           "/objedit/history: Not a directory"},
      {"integers past the 576th: refused", old_text_ + "7\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileOrDie(kStoreName, c.store);
    std::string error;
    std::vector<std::string> told;
    EXPECT_EQ(SaveFloor(9, &error, &told), c.saved);
    if (c.saved) {
      EXPECT_EQ(told, std::vector<std::string>{c.said});
      StorePictures expected = DistinctPictures();
      expected[1] = Filled(9);
      EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    } else {
      EXPECT_TRUE(told.empty());
      if (!c.said.empty()) {
        EXPECT_EQ(error, c.said);
      }
      EXPECT_NE(error.find("on that this save would drop"), std::string::npos) << error;
      EXPECT_EQ(ReadFileOrDie(kStoreName), c.store) << "the store is untouched";
    }
  }
}

TEST_F(StoreHistoryTest, DroppedTextIsToldAfterTheSaveAndKept) {
  const std::string old_store = "1\n2\n3\n4\n5.0\n6\n";
  WriteFileOrDie(kStoreName, old_store);
  std::string error;
  std::vector<std::string> told;
  ASSERT_TRUE(SaveFloor(9, &error, &told)) << error;
  EXPECT_EQ(told, std::vector<std::string>{
                      "objects: reading stopped at line 5, so the text from there on is not in the "
                      "saved store; objtool restore 1 gives the old store back"});
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Content(Entries()[0]), old_store);
}

// Another process holds the folder's lock for the whole test.
TEST_F(StoreHistoryTest, WaitForAnotherSaveIsBounded) {
  WriteFileOrDie(kStoreName, old_text_);
  const pid_t holder = HoldFolderLock(-1);
  ASSERT_GT(holder, 0);
  std::string error;
  std::vector<std::string> told;
  EXPECT_FALSE(SaveFloor(9, &error, &told, std::chrono::milliseconds(300)));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(told, std::vector<std::string>{"waiting for another save of objects\u2026"});
  EXPECT_EQ(error,
            "another save of objects did not end within 0.3 s; the picture is kept in the history: "
            "objtool restore 1");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text_);
  std::vector<HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].reason, HistoryReason::kDiscarded);
  EXPECT_EQ(entries[0].kind, 1);
  EXPECT_EQ(Content(entries[0]), StoreText({Filled(9), Filled(9), Filled(9)}));
  // with the lock free again the save goes through, and says nothing
  told.clear();
  EXPECT_TRUE(SaveFloor(9, &error, &told, std::chrono::milliseconds(300))) << error;
  EXPECT_TRUE(told.empty());
}

TEST_F(StoreHistoryTest, SaveWaitsWhileAnotherOneEnds) {
  WriteFileOrDie(kStoreName, old_text_);
  const pid_t holder = HoldFolderLock(200);
  ASSERT_GT(holder, 0);
  std::string error;
  std::vector<std::string> told;
  EXPECT_TRUE(SaveFloor(9, &error, &told, std::chrono::milliseconds(5000))) << error;
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(told, std::vector<std::string>{"waiting for another save of objects\u2026"});
}

// What a user sees when another save holds the store for longer than the
// save waits: the saving program's two lines, status 1.
TEST_F(StoreHistoryTest, HeldLockEndsTheSaveWithTwoLines) {
  WriteFileOrDie(kStoreName, old_text_);
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  const ProgramRun run = RunProgram({STORE_SAVE_HELPER, "save", "1", "9", "200"});
  close(folder);
  EXPECT_TRUE(run.exited(1)) << run.output;
  EXPECT_EQ(run.output,
            "objedit: waiting for another save of objects\u2026\n"
            "objedit: could not save the picture into objects: another save of objects did not end "
            "within 0.2 s; the picture is kept in the history: objtool restore 1\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text_);
}

}  // namespace
