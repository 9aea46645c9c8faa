/*
 * Builds the file names of history entries, reads them back, and finds the entry that an index, a
 * name or a stamp asks for. One table of reasons drives both directions: the word EntryEnding
 * writes from a row is the one ParseEntryName looks for in the same rows, so changing a word
 * leaves files already written unrecognised. Stamps are in UTC with microseconds; only EntryTime
 * turns one into local time.
 */
#include "store/history_names.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "store/object_image.h"
#include "store/store_paths.h"

using R = HistoryReason;
using B = HistoryBudget;

const ReasonInfo kReasons[] = {
    {R::kBeforeSave, "before-save", "before save", false, false, B::kUser, "\x1b[36m"},
    {R::kBeforeRestore, "before-restore", "before restore", false, false, B::kUser, "\x1b[35m"},
    {R::kDiscarded, "discarded", "discarded", true, true, B::kUser, "\x1b[33m"},
    {R::kUnsaved, "unsaved", "unsaved", true, true, B::kRuns, "\x1b[31m"},
    {R::kDiscardedAll, "discarded-all", "discarded all", false, true, B::kUser, "\x1b[33m"},
    {R::kBeforeMerge, "before-merge", "before merge", false, false, B::kMerges, "\x1b[34m"},
    {R::kMergeTheirs, "merge-theirs", "merge theirs", false, false, B::kMerges, "\x1b[32m"},
    {R::kMergeTheirsInConflicts, "merge-theirs-in-conflicts", "merge theirs in conflicts", false,
     false, B::kMerges, "\x1b[32m"},
};
const int kReasonCount = static_cast<int>(sizeof kReasons / sizeof kReasons[0]);
// This checks only the number of rows; their order is checked by InfoOf when a reason is looked
// up. A reason added at the enum's end must also be named here.
static_assert(sizeof kReasons / sizeof kReasons[0] ==
                  static_cast<size_t>(HistoryReason::kMergeTheirsInConflicts) + 1,
              "a row for every reason, the last one last");

const ReasonInfo& InfoOf(HistoryReason reason) {
  const int index = static_cast<int>(reason);
  // The enum's value is the row's index, so a row out of place would give another reason's word
  // and budget; ending the process is preferred to misnaming entries.
  if (index < 0 || index >= kReasonCount || kReasons[index].reason != reason) {
    std::fprintf(stderr, "%s:%d: history reason %d not in its table's place\n", __FILE__, __LINE__,
                 index);
    std::abort();
  }
  return kReasons[index];
}

namespace {

// The number the `count` digits at `text` write; -1 where one is no digit.
int Digits(const char* text, int count) {
  // The caller makes sure that `count` characters exist. At most six digits are asked for, so the
  // value cannot overflow.
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The time "YYYYMMDDTHHMMSS" that a stamp starts with, as timegm takes it;
// false for a name that starts with none. (Read by hand: scanf would bring
// the whole of its number parsing into the web page's code.)
bool StampTime(const std::string& name, struct tm* utc) {
  if (name.size() < 15 || name[8] != 'T') return false;
  const char* text = name.c_str();
  const int fields[] = {Digits(text, 4),      Digits(text + 4, 2),  Digits(text + 6, 2),
                        Digits(text + 9, 2),  Digits(text + 11, 2), Digits(text + 13, 2)};
  for (int field : fields) {
    if (field < 0) return false;
  }
  *utc = {};
  // struct tm counts years from 1900 and months from 0: "20261213" gives 126, 11 and 13.
  utc->tm_year = fields[0] - 1900;
  utc->tm_mon = fields[1] - 1;
  utc->tm_mday = fields[2];
  utc->tm_hour = fields[3];
  utc->tm_min = fields[4];
  utc->tm_sec = fields[5];
  return true;
}

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What follows a reason's word in a name: "" or "-KIND" for a picture,
// then "-RUN" for an unsaved one.
bool ParseEnding(const ReasonInfo& info, const std::string& rest, HistoryEntry* entry) {
  // `rest` is empty or starts with '-', as ParseEntryName has checked. For "-wall-p42s7" the kind
  // "wall" moves `at` to 5, where the next '-' starts the run "p42s7"; with no kind found, `at`
  // stays 0 and an unsaved entry's whole rest is its run.
  size_t at = 0;
  entry->kind = -1;
  entry->run.clear();
  if (info.holds_picture) {
    for (int kind = 0; kind < kKindCount; ++kind) {
      const std::string part = std::string("-") + kKindNames[kind];
      if (rest.compare(0, part.size(), part) == 0 &&
          (rest.size() == part.size() || rest[part.size()] == '-')) {
        entry->kind = kind;
        at = part.size();
        break;
      }
    }
  }
  if (at == rest.size()) return true;
  if (info.reason != HistoryReason::kUnsaved || rest[at] != '-') return false;
  entry->run = rest.substr(at + 1);
  return IsRunName(entry->run);
}

}  // namespace

bool IsRunName(const std::string& run) {
  // The digit in second place is what tells a run from a kind: "p42s7" passes, "wall" does not.
  if (run.size() < 2 || run.size() > 40 || !IsLetter(run[0]) || !IsDigit(run[1])) return false;
  return std::all_of(run.begin(), run.end(), [](char c) { return IsLetter(c) || IsDigit(c); });
}

bool ParseEntryName(const std::string& name, HistoryEntry* entry) {
  // The length is tested first, so that the fixed positions can be read: 23 characters of stamp, a
  // '-', and at least one of the reason.
  if (name.size() <= kStampLength + 1 || name[8] != 'T' || name[15] != '.' ||
      name[kStampLength - 1] != 'Z' || name[kStampLength] != '-') {
    return false;
  }
  for (size_t i = 0; i < kStampLength - 1; ++i) {
    if (i != 8 && i != 15 && !IsDigit(name[i])) return false;
  }
  const std::string why = name.substr(kStampLength + 1);
  for (const ReasonInfo& info : kReasons) {
    const std::string word = info.word;
    // "merge-theirs" is not what "merge-theirs-in-conflicts" begins with as a word
    if (why.compare(0, word.size(), word) != 0) continue;
    if (why.size() > word.size() && why[word.size()] != '-') continue;
    // Filled apart from *entry, which stays untouched when no row fits.
    HistoryEntry parsed;
    parsed.name = name;
    parsed.reason = info.reason;
    // A refused ending goes on to the next row instead of failing. "merge-theirs-in-conflicts"
    // gets this far at the row "merge-theirs" too, is refused for its rest "-in-conflicts", and
    // then fits its own row.
    if (ParseEnding(info, why.substr(word.size()), &parsed)) {
      *entry = parsed;
      return true;
    }
  }
  return false;
}

std::string EntryEnding(HistoryReason reason, int kind, const std::string& run) {
  const ReasonInfo& info = InfoOf(reason);
  std::string why = std::string("-") + info.word;
  // A kind out of range, and below a run that IsRunName refuses, is left out, so that the name can
  // still be parsed.
  if (info.holds_picture && kind >= 0 && kind < kKindCount) why += std::string("-") + kKindNames[kind];
  if (reason == HistoryReason::kUnsaved && IsRunName(run)) why += "-" + run;
  return why;
}

std::string EntryStamp(const std::string& name) {
  HistoryEntry entry;
  return ParseEntryName(name, &entry) ? name.substr(0, kStampLength) : name;
}

bool StampMicros(const std::string& name, int64_t* micros) {
  struct tm utc;
  if (!StampTime(name, &utc) || name.size() < kStampLength || name[15] != '.' ||
      name[kStampLength - 1] != 'Z') {
    return false;
  }
  // The six digits between the '.' at 15 and the 'Z' at 22, which the length check above has made
  // sure are there.
  const int fraction = Digits(name.c_str() + 16, 6);
  if (fraction < 0) return false;
  *micros = static_cast<int64_t>(timegm(&utc)) * 1000000 + fraction;
  return true;
}

std::string FormatStamp(int64_t micros) {
  // Expects a time not before 1970, as division and remainder cut towards zero. 1500000 splits
  // into second 1 and 500000 microseconds: "19700101T000001.500000Z".
  const time_t seconds = static_cast<time_t>(micros / 1000000);
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(micros % 1000000));
  return text;
}

bool FindEntry(const std::vector<HistoryEntry>& entries, const std::string& asked,
               const std::string& store, int* found, Failure* failure) {
  *found = -1;
  // Up to nine digits always fit stoul. Digits alone can be no stamp or entry name, as both hold a
  // 'T', so a failed index is not tried as a name.
  const bool is_index = !asked.empty() && asked.size() <= 9 &&
                        std::all_of(asked.begin(), asked.end(), IsDigit);
  if (is_index) {
    const size_t index = std::stoul(asked);
    // The list is oldest first and the index counts from the newest: of 5 entries, 1 is at
    // position 4 and 5 at position 0. An index of 0 names none.
    if (index >= 1 && index <= entries.size()) {
      *found = static_cast<int>(entries.size() - index);
      return true;
    }
    *failure = MakeFailure(Step::kNoEntry, store, 0, asked);
    return false;
  }
  const std::string name = BaseName(asked);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == name) {
      *found = static_cast<int>(i);
      return true;
    }
  }
  // a stamp names the one entry that has it
  std::vector<size_t> stamped;
  // Whole names were tried first, so two entries that share a stamp can still be told apart by
  // their full names.
  if (name.size() == kStampLength) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].name.compare(0, kStampLength, name) == 0) stamped.push_back(i);
  }
  if (stamped.size() == 1) {
    *found = static_cast<int>(stamped[0]);
    return true;
  }
  *failure = stamped.empty() ? MakeFailure(Step::kNoEntry, store, 0, asked)
                             : MakeFailure(Step::kAmbiguousEntry, store, 0,
                                           entries[stamped[0]].name + " " + entries[stamped[1]].name);
  return false;
}

std::string ReasonText(const HistoryEntry& entry) {
  std::string text = InfoOf(entry.reason).text;
  if (HoldsPicture(entry.reason) && entry.kind >= 0 && entry.kind < kKindCount)
    text += std::string(" ") + kKindNames[entry.kind];
  return text;
}

std::string EntryTime(const HistoryEntry& entry) {
  struct tm utc;
  if (!StampTime(entry.name, &utc)) return "?";
  // The stamp's fields are UTC, so they go through timegm before localtime_r; the microseconds are
  // dropped.
  const time_t when = timegm(&utc);
  struct tm local;
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
