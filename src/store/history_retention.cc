/*
 * Decides which entries should go and returns their names, oldest first; removing them is left to
 * the caller. One pass bounds the user's and the merges' entries by number, a second the unsaved
 * ones by run and age, both marking the same list by position.
 */
#include "store/history_retention.h"

#include <map>
#include <set>

std::vector<std::string> EntriesBeyondBounds(const std::vector<HistoryEntry>& entries,
                                             int64_t now, const std::string& own_run,
                                             const std::function<RunState(const std::string&)>& state) {
  constexpr int64_t kUnsavedMicros = int64_t{kUnsavedDays} * 24 * 3600 * 1000000;
  std::vector<bool> goes(entries.size(), false);
  // the user's and the merges' budgets: the oldest go while there are more
  // than the bound, but never the newest of a reason
  std::set<std::string> newest_of_reason;
  std::set<HistoryReason> seen;
  std::map<HistoryBudget, int> count;
  for (size_t i = entries.size(); i-- > 0;) {
    if (seen.insert(entries[i].reason).second) newest_of_reason.insert(entries[i].name);
    ++count[InfoOf(entries[i].reason).budget];
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const HistoryBudget budget = InfoOf(entries[i].reason).budget;
    // A protected entry is skipped but still counted. Of 103 user entries whose oldest is the
    // newest of its reason, the next three go instead, leaving 100.
    if (budget == HistoryBudget::kRuns || count[budget] <= kHistoryLimit ||
        newest_of_reason.count(entries[i].name)) {
      continue;
    }
    goes[i] = true;
    --count[budget];
  }
  // unsaved entries, newest first: never another's that may be running
  int gone_runs = 0;
  for (size_t i = entries.size(); i-- > 0;) {
    const HistoryEntry& entry = entries[i];
    if (InfoOf(entry.reason).budget != HistoryBudget::kRuns) continue;
    if (!entry.run.empty() && entry.run == own_run) continue;
    const RunState run = entry.run.empty() ? RunState::kUnknown : state(entry.run);
    if (run == RunState::kRunning) continue;
    int64_t kept = 0;
    const bool old = StampMicros(entry.name, &kept) && now - kept > kUnsavedMicros;
    // Entries of gone runs count even when age removes them as well; those of unknown runs are
    // bounded by age alone.
    if (run == RunState::kGone && ++gone_runs > kHistoryLimit) goes[i] = true;
    if (old) goes[i] = true;
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i)
    if (goes[i]) names.push_back(entries[i].name);
  return names;
}
