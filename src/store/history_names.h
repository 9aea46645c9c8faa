// The names of a history's entries, as pure functions: why an entry was
// kept (one table, which every reader of a name and every listing reads),
// its stamp, and the run an unsaved entry belongs to.
//
// An entry's file name is its stamp, the time it was kept, then the word
// of its reason, then for a picture the kind it came from or was meant
// for, then for an unsaved picture the run that keeps it:
//
//   20261213T162001.123456Z-unsaved-wall-p4242s1234567
//   stamp                   reason  kind run (pid 4242 started at tick
//                                            1234567)
//
// Unsaved entries written before runs were named, and those of the
// browser's tabs, have no run; they list and restore all the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/failure.h"

enum class HistoryReason {
  kBeforeSave,
  kBeforeRestore,
  kDiscarded,
  kUnsaved,
  kDiscardedAll,
  kBeforeMerge,
  kMergeTheirs,
  kMergeTheirsInConflicts,
};

// Whose entries they are, each kind bounded on its own: a writer of one
// never pushes out the entries of another.
enum class HistoryBudget {
  kUser,    // kept for the user's saves, restores and pictures left unsaved
  kMerges,  // kept by git's merges, whose sides git holds as well
  kRuns,    // a running editor's or tab's picture, which that run owns
};

struct ReasonInfo {
  HistoryReason reason;
  const char* word;      // in the file name: "before-save"
  const char* text;      // in listings: "before save"
  bool holds_picture;    // one picture in all three places, with the kind it came from
  bool kept_as_picture;  // each keeping makes an entry of its own, never one of the same bytes
  HistoryBudget budget;
  const char* colour;    // objtool's listings colour it so (an SGR code)
};

// Every reason, in the enum's order.
extern const ReasonInfo kReasons[];
extern const int kReasonCount;

const ReasonInfo& InfoOf(HistoryReason reason);

// Whether entries of `reason` hold one picture (in all three places) rather
// than a store: a restore then needs the kind it goes to.
inline bool HoldsPicture(HistoryReason reason) { return InfoOf(reason).holds_picture; }

// Whether entries of `reason` keep a picture (or the pictures of an import
// that failed) rather than a store a save replaced.
inline bool KeptAsPicture(HistoryReason reason) { return InfoOf(reason).kept_as_picture; }

struct HistoryEntry {
  std::string name;  // the file's name in the history folder
  HistoryReason reason = HistoryReason::kBeforeSave;
  int kind = -1;     // for a picture: the kind it came from or was meant for, or -1
  std::string run;   // for an unsaved picture: the run that keeps it; "" for none named
};

// "20261213T162001.123456Z"
constexpr size_t kStampLength = 23;

// An entry's file name taken apart; false for any other file.
bool ParseEntryName(const std::string& name, HistoryEntry* entry);

// The file name's ending of an entry kept for `reason` and `kind` by the
// run `run` (unsaved entries only; "" for none): "-unsaved-wall-p42s7".
std::string EntryEnding(HistoryReason reason, int kind, const std::string& run = "");

// Whether `run` can name a run in an entry's name: a letter, a digit,
// then letters and digits (so that it is never a kind's name).
bool IsRunName(const std::string& run);

// The stamp of the entry named `name` ("20261213T162001.123456Z"): its
// name in hints, unique in its history and never shifted by later
// entries; `name` itself when it is no entry's name (an index, say).
std::string EntryStamp(const std::string& name);

// An entry's stamp as microseconds since 1970; false for one that is no time.
bool StampMicros(const std::string& name, int64_t* micros);
// The stamp of a moment in microseconds since 1970.
std::string FormatStamp(int64_t micros);

// The entry `asked` names among `entries` (oldest first): an index counted
// from the newest (1), an entry's file name or its stamp. False with
// Step::kNoEntry (path `store`, detail what was asked) when it names none,
// or Step::kAmbiguousEntry (detail the two names, a space between) when a
// stamp names two.
bool FindEntry(const std::vector<HistoryEntry>& entries, const std::string& asked,
               const std::string& store, int* found, Failure* failure);

// "before save", "discarded floor", ... for listings.
std::string ReasonText(const HistoryEntry& entry);
// The entry's time as "2026-12-13 17:20:01" in local time; "?" for none.
std::string EntryTime(const HistoryEntry& entry);
