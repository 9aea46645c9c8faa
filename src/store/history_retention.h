// What a history keeps, as a pure function of its entries: each budget
// (HistoryBudget) is bounded on its own, so that no writer pushes out the
// entries of another.
//
// - The user's entries (before save, before restore, discarded, discarded
//   all) and the entries of git's merges (before merge, merge theirs, merge
//   theirs in conflicts): the newest kHistoryLimit of each budget, and the
//   newest entry of each reason even beyond it.
// - An unsaved entry belongs to its run (an editor, a tab). Only that run
//   replaces or removes it while it may still be running. Once its run is
//   gone, or cannot be known to be running (an entry that names no run, as
//   a tab's does), it is the picture of a run that never ended and is kept
//   kUnsavedDays after it was last written; of those whose runs are known
//   to be gone, the newest kHistoryLimit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/history_names.h"

// The newest entries each budget of a store's history keeps.
constexpr int kHistoryLimit = 100;
// How long an unsaved entry outlives its run.
constexpr int kUnsavedDays = 30;

enum class RunState { kRunning, kGone, kUnknown };

// The names of the entries (oldest first) that go beyond the bounds, at
// the time `now` (microseconds since 1970), for the writer `own_run`
// (whose own unsaved entries it leaves to itself); `state` tells whether a
// run is still there.
std::vector<std::string> EntriesBeyondBounds(const std::vector<HistoryEntry>& entries,
                                             int64_t now, const std::string& own_run,
                                             const std::function<RunState(const std::string&)>& state);
