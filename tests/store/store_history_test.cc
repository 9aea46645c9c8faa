// The store's history: where it lives, what a save keeps in it and when
// it keeps nothing, its bound, a history that cannot be written, and the
// bounded wait for another save.
#include "store/store_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/history_runs.h"
#include "store/store_fixtures.h"
#include "store/unsaved_picture.h"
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
    Failure error;
    EXPECT_TRUE(h.Open(dir_.File(kStoreName), false, &error)) << error;
    return h.Entries();
  }
  std::string Content(const HistoryEntry& entry) {
    StoreHistory history;
    Failure error;
    EXPECT_TRUE(history.Open(dir_.File(kStoreName), false, &error)) << error;
    return ReadFileOrDie(history.PathOf(entry));
  }
  // A save of an all-`value` floor that collects the stores it waited for.
  SaveReport SaveFloor(int value, std::vector<std::string>* waited = nullptr,
                       std::chrono::milliseconds wait = kLockWait) {
    SaveSettings settings;
    settings.lock_wait = wait;
    settings.waiting = [waited](const std::string& store) {
      if (waited) waited->push_back(store);
    };
    return RewriteStore(ObjectKind::floor, Filled(value), settings);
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
    Failure error;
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
  ASSERT_TRUE(Saved(SaveFloor(9)));
  StoreHistory history;
  std::vector<HistoryEntry> entries = Entries(&history);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].reason, HistoryReason::kBeforeSave);
  EXPECT_EQ(Content(entries[0]), loose);
  EXPECT_EQ(ReadFileOrDie(history.folder() + "/store-path"), dir_.File(kStoreName) + "\n");
  EXPECT_EQ(history.folder().rfind(dir_.state() + "/objedit/history/objects-", 0), 0u);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName}) << "nothing new beside the store";

  // the same old store again is not kept twice; a save that writes the
  // same bytes keeps nothing, for nothing is lost; a save that changes
  // the store keeps the store it replaced
  WriteFileOrDie(kStoreName, loose);
  ASSERT_TRUE(Saved(SaveFloor(9)));
  EXPECT_EQ(Entries().size(), 1u);
  const std::string saved = ReadFileOrDie(kStoreName);
  ASSERT_TRUE(Saved(SaveFloor(9)));
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_EQ(ReadFileOrDie(kStoreName), saved);
  ASSERT_TRUE(Saved(SaveFloor(8)));
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Content(Entries()[1]), saved);
  // names sort in the order of keeping
  EXPECT_LT(Entries()[0].name, Entries()[1].name);
}

TEST_F(StoreHistoryTest, MissingOrEmptyStoreKeepsNothing) {
  ASSERT_TRUE(Saved(SaveFloor(3)));  // missing
  EXPECT_TRUE(Entries().empty());
  WriteFileOrDie(kStoreName, "");
  ASSERT_TRUE(Saved(SaveFloor(3)));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(StoreHistoryTest, LinkAndPathShareOneHistory) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  WriteFileOrDie("sub/objects", old_text_);
  ASSERT_EQ(symlink("sub/objects", "link"), 0);
  Failure error;
  ASSERT_TRUE(Saved(RewriteStoreAt("link", ObjectKind::wall, Filled(1))));
  ASSERT_TRUE(Saved(RewriteStoreAt("./sub/../sub/objects", ObjectKind::wall, Filled(2))));
  StoreHistory history;
  ASSERT_TRUE(history.Open(dir_.File("sub/objects"), false, &error)) << error;
  EXPECT_EQ(history.Entries().size(), 2u);
  EXPECT_TRUE(Entries().empty()) << "another store's history is apart";
}

TEST_F(StoreHistoryTest, KeepsTheNewest100AndTheNewestOfEachReason) {
  StoreHistory history;
  Failure error;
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

// A run's unsaved entry: one entry, replaced as the picture grows,
// listed as "unsaved", never taken for a kept copy, and gone when dropped.
TEST_F(StoreHistoryTest, UnsavedEntryIsReplacedInPlaceAndDropped) {
  WriteFileOrDie(kStoreName, StoreText({Filled(1), Filled(2), Filled(3)}));
  ASSERT_TRUE(Saved(RewriteStoreAt(kStoreName, ObjectKind::wall, Filled(4))));
  // the store a save replaced, then the run's picture over two strokes
  ASSERT_EQ(Entries().size(), 1u);
  UnsavedPicture unsaved(kStoreName);
  Failure error;
  ASSERT_TRUE(unsaved.Update(Filled(5), -1, &error)) << error;
  const std::string first = unsaved.entry();
  ASSERT_TRUE(unsaved.Update(Filled(6), -1, &error)) << error;
  EXPECT_GT(unsaved.entry(), first) << "replaced by a newer one";
  std::vector<HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, unsaved.entry());
  EXPECT_EQ(entries[1].reason, HistoryReason::kUnsaved);
  EXPECT_EQ(ReasonText(entries[1]), "unsaved");
  EXPECT_EQ(Content(entries[1]), StoreText({Filled(6), Filled(6), Filled(6)}));
  // no file but the entries and the store's path is left beside them
  StoreHistory history;
  ASSERT_TRUE(history.Open(dir_.File(kStoreName), false, &error)) << error;
  std::vector<std::string> names;
  if (DIR* folder = opendir(history.folder().c_str())) {
    while (const dirent* item = readdir(folder))
      if (item->d_name[0] != '.') names.push_back(item->d_name);
    closedir(folder);
  }
  EXPECT_EQ(names.size(), 3u) << "two entries and store-path, no new file left";

  // the same picture kept as discarded is a new entry, not the unsaved one
  std::string discarded;
  ASSERT_TRUE(KeepPicture(kStoreName, -1, Filled(6), &error, &discarded)) << error;
  EXPECT_NE(discarded, first);
  unsaved.Drop();
  EXPECT_EQ(unsaved.entry(), "");
  entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, discarded);
  EXPECT_EQ(entries[1].reason, HistoryReason::kDiscarded);
}

// The stamp names one entry: a writer whose new entry finds another of
// the same stamp (kept meanwhile by another writer, for any reason: the
// reasons' table whole, another run's unsaved entry too) moves on to a
// stamp of its own, and the stamp finds it.
TEST_F(StoreHistoryTest, AStampNamesOneEntryWhateverAnotherWriterKept) {
  const std::string future = "29991231T000000.0000";
  struct Taker {
    HistoryReason reason;
    int kind;
    std::string run;
  };
  std::vector<Taker> takers;
  for (int i = 0; i < kReasonCount; ++i) {
    takers.push_back({kReasons[i].reason, -1, ""});
    if (kReasons[i].holds_picture) takers.push_back({kReasons[i].reason, 1, ""});
  }
  takers.push_back({HistoryReason::kUnsaved, 2, "p1s2"});
  takers.push_back({HistoryReason::kUnsaved, -1, "r123"});
  int store_number = 0;
  for (const Taker& taker : takers) {
    const std::string taking = future + "02Z" + EntryEnding(taker.reason, taker.kind, taker.run);
    SCOPED_TRACE(taking);
    const std::string store = "objects-" + std::to_string(++store_number);
    WriteFileOrDie(store, old_text_);
    StoreHistory history;
    Failure error;
    ASSERT_TRUE(history.Open(dir_.File(store), true, &error)) << error;
    // entries named for the future, so that the stamps to come are known
    WriteFileOrDie(history.folder() + "/" + future + "00Z-before-save", old_text_);
    UnsavedPicture unsaved(store);
    ASSERT_TRUE(unsaved.Update(Filled(5), 2, &error)) << error;
    EXPECT_EQ(unsaved.entry(), future + "01Z-unsaved-player-" + ThisRun());
    // another writer takes the stamp this run's next entry would take
    WriteFileOrDie(history.folder() + "/" + taking, old_text_);
    ASSERT_TRUE(unsaved.Update(Filled(6), 2, &error)) << error;
    const std::string stamp = EntryStamp(unsaved.entry());
    EXPECT_EQ(stamp.size(), 23u);
    EXPECT_NE(stamp, future + "02Z");
    const std::vector<HistoryEntry> entries = history.Entries();
    int shared = 0;
    for (const HistoryEntry& entry : entries) shared += EntryStamp(entry.name) == stamp;
    EXPECT_EQ(shared, 1);
    int found = -1;
    ASSERT_TRUE(FindEntry(entries, stamp, store, &found, &error)) << error;
    EXPECT_EQ(entries[static_cast<size_t>(found)].name, unsaved.entry());
    EXPECT_EQ(ReadFileOrDie(history.PathOf(entries[static_cast<size_t>(found)])),
              StoreText({Filled(6), Filled(6), Filled(6)}));
    // the taker's entry is listed as what it is
    ASSERT_TRUE(FindEntry(entries, taking, store, &found, &error)) << error;
    EXPECT_EQ(entries[static_cast<size_t>(found)].reason, taker.reason);
    EXPECT_EQ(entries[static_cast<size_t>(found)].kind, taker.kind);
    EXPECT_EQ(entries[static_cast<size_t>(found)].run, taker.run);
  }
}

// A stamp that two entries have (two writers of old, or a copy by hand)
// is no entry's alone: the failure names both; an index and a whole name
// still name theirs.
TEST_F(StoreHistoryTest, AStampOfTwoEntriesIsAmbiguous) {
  const std::string stamp = "20270104T120000.000001Z";
  const std::vector<std::string> names = {"20270104T110000.000000Z-before-save",
                                          stamp + "-before-merge",
                                          stamp + "-merge-theirs-in-conflicts",
                                          "20270104T130000.000000Z-unsaved-wall-p7s9"};
  std::vector<HistoryEntry> entries;
  for (const std::string& name : names) {
    HistoryEntry entry;
    ASSERT_TRUE(ParseEntryName(name, &entry)) << name;
    entries.push_back(entry);
  }
  const struct {
    std::string asked;
    int found;  // -1: the failure below
    Step step;
    std::string detail;
  } cases[] = {
      {stamp, -1, Step::kAmbiguousEntry, names[1] + " " + names[2]},
      {names[2], 2, Step::kOpen, ""},
      {"/some/folder/" + names[1], 1, Step::kOpen, ""},
      {"1", 3, Step::kOpen, ""},
      {"20270104T130000.000000Z", 3, Step::kOpen, ""},
      {"5", -1, Step::kNoEntry, "5"},
      {"20000101T000000.000000Z", -1, Step::kNoEntry, "20000101T000000.000000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    int found = -2;
    Failure failure;
    EXPECT_EQ(FindEntry(entries, c.asked, "shop/objects", &found, &failure), c.found >= 0);
    EXPECT_EQ(found, c.found);
    if (c.found >= 0) continue;
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.path, "shop/objects");
    EXPECT_EQ(failure.detail, c.detail);
  }
}

// A history that cannot be written: a file stands where its folder must be,
// which stops root as well as anyone.
TEST_F(StoreHistoryTest, UnwritableHistoryWarnsOrRefuses) {
  WriteFileOrDie(dir_.state() + "/objedit", "in the way");
  const std::string history = dir_.state() + "/objedit/history";
  const struct {
    const char* what;
    std::string store;
    bool saved;
    int unread_line;  // of a refused save
  } cases[] = {
      {"a store read whole: saved with a warning", old_text_, true, 0},
      {"a store with text not read: refused", "1\n2\n3\n4\n5.0\n6\n", false, 5},
      {"integers past the 576th: refused", old_text_ + "7\n", false, 577},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileOrDie(kStoreName, c.store);
    std::vector<std::string> waited;
    const SaveReport report = SaveFloor(9, &waited);
    EXPECT_EQ(report.saved(), c.saved);
    EXPECT_TRUE(waited.empty());
    // the history's failure, whether it warns or refuses
    ASSERT_TRUE(report.history_failure);
    EXPECT_EQ(report.history_failure->step, Step::kMakeFolder);
    EXPECT_EQ(report.history_failure->path, history);
    EXPECT_EQ(report.history_failure->error, ENOTDIR);
    EXPECT_EQ(report.dropped_line, 0);
    if (c.saved) {
      StorePictures expected = DistinctPictures();
      expected[1] = Filled(9);
      EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    } else {
      EXPECT_EQ(report.failure->step, Step::kUnkeptText);
      EXPECT_EQ(report.failure->path, kStoreName);
      EXPECT_EQ(report.failure->detail, std::to_string(c.unread_line));
      // nor could the picture be kept
      ASSERT_TRUE(report.picture_failure);
      EXPECT_EQ(report.picture_failure->path, history);
      EXPECT_EQ(ReadFileOrDie(kStoreName), c.store) << "the store is untouched";
    }
  }
}

TEST_F(StoreHistoryTest, DroppedTextIsToldAfterTheSaveAndKept) {
  const std::string old_store = "1\n2\n3\n4\n5.0\n6\n";
  WriteFileOrDie(kStoreName, old_store);
  const SaveReport report = SaveFloor(9);
  ASSERT_TRUE(Saved(report));
  EXPECT_EQ(report.store, kStoreName);
  EXPECT_EQ(report.dropped_line, 5);
  EXPECT_FALSE(report.history_failure);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Content(Entries()[0]), old_store);
}

// A store given back byte for byte keeps the text the reading stops at:
// nothing is dropped then.
TEST_F(StoreHistoryTest, ReplacingWithTheSameTextDropsNothing) {
  const std::string old_store = "1\n2\n3\n4\n5.0\n6\n";
  WriteFileOrDie(kStoreName, old_store);
  SaveReport report = ReplaceStoreAt(kStoreName, old_store);
  ASSERT_TRUE(Saved(report));
  EXPECT_EQ(report.dropped_line, 0);
  report = ReplaceStoreAt(kStoreName, "1\n2\n3\n4\n5.0\n7\n");
  ASSERT_TRUE(Saved(report));
  EXPECT_EQ(report.dropped_line, 5) << "the old text from line 5 on differs";
  EXPECT_EQ(ReadFileOrDie(kStoreName), "1\n2\n3\n4\n5.0\n7\n");
}

// Another process holds the folder's lock for the whole test.
TEST_F(StoreHistoryTest, WaitForAnotherSaveIsBounded) {
  WriteFileOrDie(kStoreName, old_text_);
  const pid_t holder = HoldFolderLock(-1);
  ASSERT_GT(holder, 0);
  std::vector<std::string> waited;
  const SaveReport report = SaveFloor(9, &waited, std::chrono::milliseconds(300));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(waited, std::vector<std::string>{kStoreName});
  ASSERT_FALSE(report.saved());
  EXPECT_EQ(report.failure->step, Step::kWait);
  EXPECT_EQ(report.failure->path, kStoreName);
  EXPECT_EQ(report.failure->detail, "0.3 s");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text_);
  std::vector<HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(report.picture_entry, entries[0].name);
  EXPECT_EQ(entries[0].reason, HistoryReason::kDiscarded);
  EXPECT_EQ(entries[0].kind, 1);
  EXPECT_EQ(Content(entries[0]), StoreText({Filled(9), Filled(9), Filled(9)}));
  // with the lock free again the save goes through, and says nothing
  waited.clear();
  const SaveReport again = SaveFloor(9, &waited, std::chrono::milliseconds(300));
  EXPECT_TRUE(Saved(again));
  EXPECT_TRUE(waited.empty());
  EXPECT_FALSE(again.history_failure);
  EXPECT_EQ(again.dropped_line, 0);
}

// The three pictures of a whole save (objtool import all) that cannot get
// the lock are kept as one store, which a restore puts back whole.
TEST_F(StoreHistoryTest, AllPicturesKeptWhenTheWaitIsOver) {
  WriteFileOrDie(kStoreName, old_text_);
  const pid_t holder = HoldFolderLock(-1);
  ASSERT_GT(holder, 0);
  SaveSettings settings;
  settings.lock_wait = std::chrono::milliseconds(100);
  const StorePictures pictures = {Filled(1), Filled(2), Filled(3)};
  const SaveReport report = SaveAllPicturesAt(kStoreName, pictures, settings);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_FALSE(report.saved());
  EXPECT_EQ(report.failure->step, Step::kWait);
  EXPECT_TRUE(report.kept_all);
  EXPECT_FALSE(report.picture_failure);
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text_);
  const std::vector<HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(report.picture_entry, entries[0].name);
  EXPECT_EQ(entries[0].reason, HistoryReason::kDiscardedAll);
  EXPECT_FALSE(HoldsPicture(entries[0].reason));
  EXPECT_EQ(entries[0].name.substr(entries[0].name.size() - 14), "-discarded-all");
  EXPECT_EQ(ReasonText(entries[0]), "discarded all");
  EXPECT_EQ(Content(entries[0]), StoreText(pictures));
}

TEST_F(StoreHistoryTest, SaveWaitsWhileAnotherOneEnds) {
  WriteFileOrDie(kStoreName, old_text_);
  const pid_t holder = HoldFolderLock(200);
  ASSERT_GT(holder, 0);
  std::vector<std::string> waited;
  EXPECT_TRUE(Saved(SaveFloor(9, &waited, std::chrono::milliseconds(5000))));
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(waited, std::vector<std::string>{kStoreName});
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
  EXPECT_EQ(StampsNamed(run.output),
            "objedit: waiting for another save of objects\u2026\n"
            "objedit: could not save the picture: objects: another save did not end within 0.2 s; "
            "it is kept in the history: objtool restore STAMP\n");
  EXPECT_EQ(ReadFileOrDie(kStoreName), old_text_);
}

// An entry named far in the future, as a clock stepped back leaves the
// newest entry: saves and kept pictures are named after it at once.
// An entry named after the present (a clock once set ahead, or a planted
// name): the next entries follow it at once, in order. Where no name is
// left after it, the entries after the present are brought back to it
// first, in their order: every entry is still listed, restored, pruned.
TEST_F(StoreHistoryTest, EntryInTheFutureIsFollowedAtOnce) {
  const struct {
    const char* future;
    bool followed;  // the new entries are named after it
  } cases[] = {
      {"99991213T000000.999999Z-before-save", true},
      {"99991231T235959.999999Z-before-save", false},
      {"99991231T235959.999999Z-discarded-floor", false},
      {"99999999T999999.999999Z-before-save", false},
      {"20261399T000000.000000Z-before-save", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.future);
    {
      StoreHistory previous;  // the entries of the case before
      for (const HistoryEntry& entry : Entries(&previous))
        ASSERT_EQ(unlink(previous.PathOf(entry).c_str()), 0);
    }
    WriteFileOrDie(kStoreName, old_text_);
    ASSERT_TRUE(Saved(SaveFloor(5)));
    StoreHistory history;
    std::vector<HistoryEntry> entries = Entries(&history);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(rename(history.PathOf(entries[0]).c_str(),
                     (history.folder() + "/" + c.future).c_str()),
              0);

    ASSERT_TRUE(Saved(SaveFloor(6)));
    StorePictures expected = DistinctPictures();
    expected[1] = Filled(6);
    EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    // a failed save: the lock is held
    const pid_t holder = HoldFolderLock(-1);
    ASSERT_GT(holder, 0);
    const SaveReport failed = SaveFloor(7, nullptr, std::chrono::milliseconds(50));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(failed.saved());
    // and the picture of a run, kept as it is painted
    UnsavedPicture unsaved(kStoreName);
    Failure error;
    ASSERT_TRUE(unsaved.Update(Filled(8), 2, &error)) << error;

    entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    if (c.followed) {
      EXPECT_EQ(entries[0].name, c.future);
      EXPECT_EQ(entries[1].name, "99991213T000001.000000Z-before-save");
      EXPECT_EQ(entries[2].name, "99991213T000001.000001Z-discarded-floor");
    }
    // in the order they were kept, the planted one first with its content
    EXPECT_EQ(entries[0].name.substr(23), std::string(c.future).substr(23));
    EXPECT_EQ(Content(entries[0]), StoreText(DistinctPictures()));
    EXPECT_EQ(entries[1].reason, HistoryReason::kBeforeSave);
    StorePictures saved_once = DistinctPictures();
    saved_once[1] = Filled(5);
    EXPECT_EQ(Content(entries[1]), StoreText(saved_once));
    EXPECT_EQ(entries[2].reason, HistoryReason::kDiscarded);
    EXPECT_EQ(failed.picture_entry, entries[2].name);
    EXPECT_EQ(Content(entries[2]), StoreText({Filled(7), Filled(7), Filled(7)}));
    EXPECT_EQ(entries[3].name, unsaved.entry());
    EXPECT_EQ(Content(entries[3]), StoreText({Filled(8), Filled(8), Filled(8)}));
    // every name is one a listing takes, a stamp of 23 characters
    for (const HistoryEntry& entry : entries) EXPECT_EQ(entry.name[23], '-') << entry.name;
    // the run's entry is still its own: it goes when the run drops it
    unsaved.Drop();
    EXPECT_EQ(Entries().size(), 3u);
  }
}

// Eight saves fail at once while another holds the lock, all naming their
// entries after the same newest one: each picture takes a name of its own
// and every one is there afterwards.
TEST_F(StoreHistoryTest, ConcurrentFailedSavesKeepEveryPicture) {
  WriteFileOrDie(kStoreName, old_text_);
  ASSERT_TRUE(Saved(SaveFloor(5)));
  StoreHistory history;
  std::vector<HistoryEntry> entries = Entries(&history);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(rename(history.PathOf(entries[0]).c_str(),
                   (history.folder() + "/99991213T000000.000000Z-before-save").c_str()),
            0);
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  std::vector<pid_t> savers;
  std::vector<int> outputs;
  for (int value = 1; value <= 8; ++value) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t saver = fork();
    if (saver == 0) {
      dup2(out[1], STDERR_FILENO);
      execl(STORE_SAVE_HELPER, STORE_SAVE_HELPER, "save", "1", std::to_string(value).c_str(),
            "100", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    ASSERT_GT(saver, 0);
    savers.push_back(saver);
    outputs.push_back(out[0]);
  }
  for (size_t i = 0; i < savers.size(); ++i) {
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(outputs[i], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(outputs[i]);
    int status = 0;
    waitpid(savers[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("it is kept in the history"), std::string::npos) << said;
  }
  close(folder);
  std::vector<std::string> kept;
  for (const HistoryEntry& entry : Entries()) {
    if (entry.reason == HistoryReason::kDiscarded) kept.push_back(Content(entry));
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> expected;
  for (int value = 1; value <= 8; ++value) expected.push_back(StoreText({Filled(value), Filled(value), Filled(value)}));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

// History folders that are not the user's own and private: the save goes
// ahead, the history is refused with its reason and nothing is written in
// the folder.
TEST_F(StoreHistoryTest, ForeignOrOpenHistoryFoldersAreRefused) {
  const struct {
    const char* what;
    bool needs_root;
    // turns the history made by the first save into the case
    std::function<void(const std::string& root, const std::string& folder)> make;
    const char* detail;
  } cases[] = {
      {"a store's folder owned by another user", true,
       [](const std::string&, const std::string& folder) {
         ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
       },
       "it belongs to user 65534, not to you"},
      {"a group-writable store's folder", false,
       [](const std::string&, const std::string& folder) {
         ASSERT_EQ(chmod(folder.c_str(), 0770), 0);
       },
       "others may write to it"},
      {"a history root that others may write to", false,
       [](const std::string& root, const std::string&) {
         ASSERT_EQ(chmod(root.c_str(), 0777), 0);
       },
       "others may write to it"},
      {"a history root that is a symbolic link", false,
       [](const std::string& root, const std::string&) {
         ASSERT_EQ(rename(root.c_str(), (root + "-real").c_str()), 0);
         ASSERT_EQ(symlink((root + "-real").c_str(), root.c_str()), 0);
       },
       "it is a symbolic link"},
  };
  const std::string root = dir_.state() + "/objedit/history";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) {
      std::cout << "skipped without root: " << c.what << "\n";
      continue;
    }
    RemoveTree(dir_.state() + "/objedit");
    WriteFileOrDie(kStoreName, old_text_);
    ASSERT_TRUE(Saved(SaveFloor(5)));
    StoreHistory history;
    ASSERT_EQ(Entries(&history).size(), 1u);
    const std::string folder = history.folder();
    c.make(root, folder);
    const std::vector<std::string> before = FolderEntries(folder);

    const SaveReport report = SaveFloor(6);
    ASSERT_TRUE(Saved(report));
    StorePictures expected = DistinctPictures();
    expected[1] = Filled(6);
    EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
    ASSERT_TRUE(report.history_failure);
    EXPECT_EQ(report.history_failure->step, Step::kUnsafeFolder);
    EXPECT_EQ(report.history_failure->detail, c.detail);
    EXPECT_EQ(FolderEntries(folder), before) << "nothing kept in the refused folder";
    StoreHistory listing;
    Failure refused;
    EXPECT_FALSE(listing.Open(dir_.File(kStoreName), false, &refused));
    EXPECT_EQ(refused.step, Step::kUnsafeFolder);
  }
}

// A store-path that is missing or damaged in the user's own folder is
// written again, and said; the entries stay in sight and later saves keep
// going to the same folder. A reader finds the same folder and entries,
// and leaves the record as it found it.
TEST_F(StoreHistoryTest, DamagedStorePathIsWrittenAgain) {
  const char* const damages[] = {"", "\x01\xff binary\n", "/elsewhere/objects\n", "/cut"};
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    RemoveTree(dir_.state() + "/objedit");
    WriteFileOrDie(kStoreName, old_text_);
    ASSERT_TRUE(Saved(SaveFloor(5)));
    StoreHistory first;
    ASSERT_EQ(Entries(&first).size(), 1u);
    const std::string record = first.folder() + "/store-path";
    if (*damage) {
      WriteFileOrDie(record, damage);
    } else {
      ASSERT_EQ(unlink(record.c_str()), 0);
    }
    Failure error;
    StoreHistory reader;
    ASSERT_TRUE(reader.OpenToRead(dir_.File(kStoreName), &error)) << error;
    EXPECT_EQ(reader.folder(), first.folder());
    EXPECT_EQ(reader.Entries().size(), 1u);
    EXPECT_FALSE(reader.notice());
    if (*damage) {
      EXPECT_EQ(ReadFileOrDie(record), damage);
    } else {
      EXPECT_NE(access(record.c_str(), F_OK), 0) << "no record made by a reader";
    }
    StoreHistory history;
    ASSERT_TRUE(history.Open(dir_.File(kStoreName), false, &error)) << error;
    EXPECT_EQ(history.folder(), first.folder());
    EXPECT_EQ(history.Entries().size(), 1u);
    ASSERT_TRUE(history.notice());
    EXPECT_EQ(history.notice()->step, Step::kPathRewritten);
    EXPECT_EQ(history.notice()->path, record);
    EXPECT_EQ(ReadFileOrDie(record), dir_.File(kStoreName) + "\n");
    ASSERT_TRUE(Saved(SaveFloor(6)));
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(FolderEntries(dir_.state() + "/objedit/history").size(), 1u) << "no second folder";
  }
}

}  // namespace

namespace {

// A store with no history yet: a reader finds none and makes nothing,
// not even the root of all histories.
TEST_F(StoreHistoryTest, AReaderOfNoHistoryMakesNothing) {
  WriteFileOrDie(kStoreName, old_text_);
  StoreHistory reader;
  Failure error;
  ASSERT_TRUE(reader.OpenToRead(dir_.File(kStoreName), &error)) << error;
  EXPECT_FALSE(reader.exists());
  struct stat st;
  EXPECT_NE(stat((dir_.state() + "/objedit").c_str(), &st), 0) << "no folder made";
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
}

// A merge's entries: a store kept as the other side of a merge, and the
// store a save stands in for keeping what the saved file replaced (git's
// temporary copy of it), each listed by its reason and holding its bytes.
TEST_F(StoreHistoryTest, AMergeKeepsBothSidesInTheStoresHistory) {
  const std::string theirs = StoreText({Filled(7), Filled(8), Filled(9)});
  Failure error;
  std::string kept;
  ASSERT_TRUE(KeepStoreText(kStoreName, HistoryReason::kMergeTheirs, theirs, &error, &kept))
      << error;
  // the copy git merges in, standing for "objects"
  WriteFileOrDie(".merge_file_x", old_text_);
  SaveSettings settings;
  settings.reason = HistoryReason::kBeforeMerge;
  settings.history_of = kStoreName;
  ASSERT_TRUE(Saved(SaveStoreAt(".merge_file_x", {Filled(1), Filled(2), Filled(3)}, settings)));
  EXPECT_EQ(ReadFileOrDie(".merge_file_x"), StoreText({Filled(1), Filled(2), Filled(3)}));

  const std::vector<HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, kept);
  EXPECT_EQ(entries[0].reason, HistoryReason::kMergeTheirs);
  EXPECT_EQ(ReasonText(entries[0]), "merge theirs");
  EXPECT_EQ(entries[0].name.substr(entries[0].name.size() - 13), "-merge-theirs");
  EXPECT_EQ(Content(entries[0]), theirs);
  EXPECT_EQ(entries[1].reason, HistoryReason::kBeforeMerge);
  EXPECT_EQ(ReasonText(entries[1]), "before merge");
  EXPECT_EQ(Content(entries[1]), old_text_);
  // the temporary copy has no history of its own
  StoreHistory copy;
  ASSERT_TRUE(copy.Open(dir_.File(".merge_file_x"), false, &error)) << error;
  EXPECT_FALSE(copy.exists());
}

}  // namespace
