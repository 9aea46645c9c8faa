// What a history keeps: each budget bounded on its own, and an unsaved
// entry removed by another writer only once its run cannot be running and
// it is past its age.
#include "store/history_retention.h"
#include "store/history_runs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int64_t kDay = int64_t{24} * 3600 * 1000000;
// 2027-01-04 12:00:00 UTC
constexpr int64_t kNow = int64_t{1799064000} * 1000000;

// A history made of `count` entries of each ending, the oldest first, one
// second apart, ending `age` before now.
struct Part {
  int count;
  std::string ending;  // "-before-save", "-unsaved-wall-p7s9"
  int64_t age = 0;
};

std::vector<HistoryEntry> History(const std::vector<Part>& parts) {
  std::vector<HistoryEntry> entries;
  int64_t at = kNow - kDay;
  for (const Part& part : parts) {
    for (int i = 0; i < part.count; ++i) {
      HistoryEntry entry;
      const int64_t when = part.age > 0 ? kNow - part.age - (part.count - i) : at += 1000000;
      EXPECT_TRUE(ParseEntryName(FormatStamp(when) + part.ending, &entry)) << part.ending;
      entries.push_back(entry);
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.name < b.name; });
  return entries;
}

// How many of the entries that go end in each ending.
std::map<std::string, int> Going(const std::vector<HistoryEntry>& entries) {
  const std::map<std::string, RunState> runs = {
      {"p1s1", RunState::kRunning}, {"p2s2", RunState::kGone}, {"p3s3", RunState::kRunning}};
  const auto state = [&runs](const std::string& run) {
    const auto found = runs.find(run);
    return found == runs.end() ? RunState::kUnknown : found->second;
  };
  std::map<std::string, int> going;
  for (const std::string& name : EntriesBeyondBounds(entries, kNow, "p3s3", state))
    ++going[name.substr(kStampLength)];
  return going;
}

TEST(HistoryRetention, EachBudgetAndEachRunOnItsOwn) {
  const struct {
    const char* what;
    std::vector<Part> parts;
    std::map<std::string, int> going;
  } cases[] = {
      {"a second editor's 101 saves leave the first one's picture",
       {{1, "-unsaved-wall-p1s1"}, {1, "-unsaved-p2s2"}, {101, "-before-save"}},
       {{"-before-save", 1}}},
      {"a rebase's merges leave the user's saves",
       {{4, "-before-save"}, {110, "-before-merge"}, {1, "-merge-theirs"}},
       {{"-before-merge", 11}}},
      {"the newest of a reason stays beyond the bound",
       {{1, "-discarded-floor"}, {101, "-before-save"}},
       {{"-before-save", 2}}},
      {"a running run's entry stays at any age, as does this run's own",
       {{1, "-unsaved-p1s1", 60 * kDay}, {1, "-unsaved-floor-p3s3", 60 * kDay}},
       {}},
      {"a gone run's entry stays its days, then goes",
       {{1, "-unsaved-p2s2", 29 * kDay}, {1, "-unsaved-wall-p2s2", 31 * kDay}},
       {{"-unsaved-wall-p2s2", 1}}},
      {"an entry that names no run (a tab's), or one not to be looked up, goes by its age alone",
       {{1, "-unsaved-r42", 29 * kDay}, {1, "-unsaved", 29 * kDay},
        {1, "-unsaved-player-r42", 31 * kDay}, {1, "-unsaved-player", 31 * kDay}},
       {{"-unsaved-player-r42", 1}, {"-unsaved-player", 1}}},
      {"of the gone runs' entries, the newest 100",
       {{102, "-unsaved-p2s2", kDay}, {3, "-unsaved-r42", kDay}},
       {{"-unsaved-p2s2", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Going(History(c.parts)), c.going);
  }
}

TEST(HistoryRetention, NamesOfOldAndNewEntriesReadBack) {
  const struct {
    const char* ending;
    HistoryReason reason;
    int kind;
    const char* run;
    const char* text;
  } cases[] = {
      {"-before-save", HistoryReason::kBeforeSave, -1, "", "before save"},
      {"-before-restore", HistoryReason::kBeforeRestore, -1, "", "before restore"},
      {"-discarded", HistoryReason::kDiscarded, -1, "", "discarded"},
      {"-discarded-floor", HistoryReason::kDiscarded, 1, "", "discarded floor"},
      {"-discarded-all", HistoryReason::kDiscardedAll, -1, "", "discarded all"},
      {"-unsaved", HistoryReason::kUnsaved, -1, "", "unsaved"},
      {"-unsaved-player", HistoryReason::kUnsaved, 2, "", "unsaved player"},
      {"-unsaved-p42s7", HistoryReason::kUnsaved, -1, "p42s7", "unsaved"},
      {"-unsaved-wall-r123", HistoryReason::kUnsaved, 0, "r123", "unsaved wall"},
      {"-before-merge", HistoryReason::kBeforeMerge, -1, "", "before merge"},
      {"-merge-theirs", HistoryReason::kMergeTheirs, -1, "", "merge theirs"},
      {"-merge-theirs-in-conflicts", HistoryReason::kMergeTheirsInConflicts, -1, "",
       "merge theirs in conflicts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const std::string name = std::string("20270104T120000.000001Z") + c.ending;
    HistoryEntry entry;
    ASSERT_TRUE(ParseEntryName(name, &entry));
    EXPECT_EQ(entry.reason, c.reason);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.run, c.run);
    EXPECT_EQ(ReasonText(entry), c.text);
    EXPECT_EQ(EntryEnding(entry.reason, entry.kind, entry.run), c.ending);
  }
  // not entries: a word of no reason, a kind or a run where none may stand
  for (const char* ending : {"-saved", "-before-save-wall", "-discarded-p42s7", "-unsaved-roof",
                             "-unsaved-player-wall", "-merge-theirs-in", "-unsaved-p"}) {
    HistoryEntry entry;
    EXPECT_FALSE(ParseEntryName(std::string("20270104T120000.000001Z") + ending, &entry)) << ending;
  }
}

// A run is its process: this one is running; the same pid started at
// another time, or a pid no process has, is gone; a name of no process is
// not known to be gone.
TEST(HistoryRetention, ARunIsItsProcess) {
  const std::string pid = std::to_string(getpid());
  ASSERT_EQ(ThisRun().rfind("p" + pid + "s", 0), 0u) << ThisRun();
  EXPECT_TRUE(IsRunName(ThisRun()));
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string ticks = ThisRun().substr(ThisRun().find('s') + 1);
  const struct {
    std::string run;
    RunState state;
  } cases[] = {
      {ThisRun(), RunState::kRunning},
      {"p" + pid + "s" + ticks + "0", RunState::kGone},
      {"p" + std::to_string(child) + "s" + ticks, RunState::kGone},
      {"r1234567", RunState::kUnknown},
      {"p" + pid, RunState::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(StateOfRun(c.run), c.state) << c.run;
}

}  // namespace
