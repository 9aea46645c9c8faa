/*
 * Lists the history of a store and puts an entry of it back. Both commands first find the store's
 * canonical path and open its history without making one. They count entries from the newest as 1,
 * so a number shown by the listing can be given to restore as long as no entry has come or gone in
 * between. An entry holds either a whole store or a single picture, and this decides both how it
 * is compared with the store now and what restoring it replaces.
 */
#include "tools/history_commands.h"

#include <algorithm>
#include <vector>

#include "store/store.h"
#include "store/store_history.h"
#include "store/store_paths.h"
#include "files/byte_source.h"
#include "tools/objtool.h"
#include "tools/objtool_lines.h"
#include "tools/standard_colours.h"

namespace {

constexpr const char* kBold = "\x1b[1m";

const char* ReasonColour(HistoryReason reason) {
  switch (reason) {
    case HistoryReason::kBeforeSave:
      return "\x1b[36m";  // cyan
    case HistoryReason::kBeforeRestore:
      return "\x1b[35m";  // magenta
    case HistoryReason::kDiscarded:
      return "\x1b[33m";  // yellow
    case HistoryReason::kUnsaved:
      return "\x1b[31m";  // red
  }
  // Reached only by a value outside the cases above, which is then shown without a colour of its
  // own.
  return "";
}

int Fail(std::ostream& err, const Failure& failure) {
  err << objtool::FailureLine(failure);
  return kExitFailure;
}

// The whole text of a store or history entry.
bool ReadWholeFile(const std::string& path, std::string* text, Failure* failure) {
  ByteSource in;
  if (!in.Open(path, failure)) return false;
  text->clear();
  for (int byte = in.Peek(); byte >= 0; byte = in.Peek()) {
    text->push_back(static_cast<char>(byte));
    in.Skip();
  }
  // The loop ends in the same way at the end of the file and at a failed read; only this check
  // tells a whole text from a cut one.
  if (in.read_error() != 0) {
    *failure = MakeFailure(Step::kRead, path, in.read_error());
    return false;
  }
  return true;
}

// The history of the store `path`, found but not made; false with a
// message when it cannot be looked at.
bool FindHistory(const std::string& path, StoreHistory* history, std::string* canonical,
                 std::ostream& err) {
  Failure failure;
  if (!CanonicalStorePath(path, canonical, &failure) || !history->Open(*canonical, false, &failure)) {
    err << objtool::FailureLine(failure);
    return false;
  }
  return true;
}

// How an entry differs from the store now.
std::string Difference(const HistoryEntry& entry, const StorePictures& pictures,
                       const std::string& entry_text, const std::string& store_text,
                       bool store_read, const StorePictures& now) {
  if (!store_read) return "store missing";
  if (HoldsPicture(entry.reason)) {
    // A single picture is stored in all three places, as UnsavedPicture::Update writes it, so the
    // first one stands for the entry.
    const ObjectImage& picture = pictures[0];
    if (entry.kind >= 0) {
      return picture == now[entry.kind] ? std::string("same as ") + kKindNames[entry.kind] + " now"
                                        : std::string(kKindNames[entry.kind]) + " differs";
    }
    // Without a kind of its own the picture is looked for in each kind of the store, and the first
    // match is named.
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (picture == now[kind]) return std::string("same as ") + kKindNames[kind] + " now";
    }
    return "in no kind now";
  }
  // The texts are compared before the pictures, so two stores that differ only in how they are
  // written end as "same pictures" and not as "same as now".
  if (entry_text == store_text) return "same as now";
  std::string kinds;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (pictures[kind] != now[kind]) kinds += std::string(kinds.empty() ? "" : " ") + kKindNames[kind];
  }
  return kinds.empty() ? "same pictures" : "differs: " + kinds;
}

}  // namespace

int RunHistory(const std::string& path, bool plain, std::ostream& out, std::ostream& err) {
  StoreHistory history;
  std::string canonical;
  if (!FindHistory(path, &history, &canonical, err)) return kExitFailure;
  const std::vector<HistoryEntry> entries = history.Entries();
  if (entries.empty()) {
    out << path << " has no history yet\n";
    return kExitSuccess;
  }
  StorePictures now{};
  std::string store_text;
  Failure error;
  // The raw text and the parsed pictures are both needed for the comparison. If either cannot be
  // had, the entries are still listed, with "store missing" as their difference.
  const bool store_read =
      ReadWholeFile(path, &store_text, &error) && ReadStoreAt(path, &now, nullptr, &error);

  // every row first, so that each column is as wide as its longest text
  struct Row {
    const HistoryEntry* entry;
    std::string reason;
    std::string difference;
  };
  std::vector<Row> rows;
  // the least widths fit "discarded player" and "differs: floor player"
  size_t reason_width = 16;
  size_t difference_width = 21;
  // Entries() gives the oldest first, so walking it backwards puts the newest at number 1.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::string text;
    StorePictures pictures{};
    // An entry that cannot be read keeps this text and still gets its row; leaving it out would
    // shift the numbers that restore counts by.
    std::string difference = "unreadable";
    if (ReadWholeFile(history.PathOf(*it), &text, &error)) {
      ReadStoreAt(history.PathOf(*it), &pictures, nullptr, &error);
      difference = Difference(*it, pictures, text, store_text, store_read, now);
    }
    // The row points into entries, which must stay unchanged until the rows are printed.
    rows.push_back({&*it, ReasonText(*it), difference});
    reason_width = std::max(reason_width, rows.back().reason.size());
    difference_width = std::max(difference_width, rows.back().difference.size());
  }

  out << "History of " << canonical << ", newest first, in " << history.folder() << ":\n";
  int index = 0;
  for (Row& row : rows) {
    ++index;
    // at least one space after the reason and after the difference
    row.reason.resize(reason_width + 1, ' ');
    // The width is at least that of the longest text, so resize only pads and never cuts.
    row.difference.resize(difference_width + 1, ' ');
    std::string number = std::to_string(index);
    // Aligns to the right in three columns: 7 becomes "  7" and 42 becomes " 42". The test comes
    // first because the sizes are unsigned, and 3 - 4 would wrap round to a huge count.
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    if (plain) {
      out << number << "  " << EntryTime(*row.entry) << "  " << row.reason;
    } else {
      // The colour codes go around text that is already padded, so they do not count towards the
      // column widths.
      out << kBold << number << kColourReset << "  " << EntryTime(*row.entry) << "  "
          << ReasonColour(row.entry->reason) << row.reason << kColourReset;
    }
    out << row.difference << row.entry->name << '\n';
  }
  return kExitSuccess;
}

int RunRestore(const std::string& entry_name, const std::string& path, int kind, bool plain,
               std::ostream& out, std::ostream& err) {
  StoreHistory history;
  std::string canonical;
  if (!FindHistory(path, &history, &canonical, err)) return kExitFailure;
  const std::vector<HistoryEntry> entries = history.Entries();
  // An empty history is a failure here, though the listing treats it as success: there is nothing
  // to restore.
  if (entries.empty()) return Fail(err, MakeFailure(Step::kEmptyHistory, path));

  // an index counted from the newest, or an entry's file name
  const HistoryEntry* entry = nullptr;
  // At most nine digits keep the number, up to 999999999, within the range of stoul. A longer run
  // of digits is looked up as a name instead.
  const bool is_index = !entry_name.empty() && entry_name.size() <= 9 &&
                        std::all_of(entry_name.begin(), entry_name.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
  if (is_index) {
    const size_t index = std::stoul(entry_name);
    // With 5 entries, 1 is entries[4], the newest, and 5 is entries[0]. 0 or 6 leaves entry null
    // and is reported as no such entry.
    if (index >= 1 && index <= entries.size()) entry = &entries[entries.size() - index];
  } else {
    for (const HistoryEntry& candidate : entries) {
      // BaseName drops any folder, so an entry can also be given by its path.
      if (candidate.name == BaseName(entry_name)) entry = &candidate;
    }
  }
  if (!entry) return Fail(err, MakeFailure(Step::kNoEntry, path, 0, entry_name));
  // A discarded picture goes back to the kind recorded with it, unless the caller named another
  // one.
  if (kind < 0 && entry->reason == HistoryReason::kDiscarded) kind = entry->kind;
  // This must come before the whole-store branch below: with no kind, a single picture would
  // replace the whole store and so overwrite the other kinds too.
  if (kind < 0 && HoldsPicture(entry->reason)) {
    err << objtool::UsageLine("restore", "entry " + entry_name +
                                             " is a picture that was never given a kind; say "
                                             "where it goes with --kind K");
    return kExitUsage;
  }

  SaveSettings settings;
  settings.reason = HistoryReason::kBeforeRestore;
  // The callback holds err by reference, so settings must not outlive this call.
  settings.waiting = [&err](const std::string& store) { err << objtool::WaitingLine(store); };
  const std::string entry_path = history.PathOf(*entry);
  Failure failure;
  SaveReport report;
  if (kind < 0) {
    // the whole store as it was, byte for byte
    std::string text;
    if (!ReadWholeFile(entry_path, &text, &failure)) return Fail(err, failure);
    report = ReplaceStoreAt(path, text, settings);
  } else {
    StorePictures pictures;
    // Here the entry is parsed and just one kind is put into the store. This also serves an entry
    // that holds a whole store, when the caller asks for one kind of it.
    if (!ReadStoreAt(entry_path, &pictures, nullptr, &failure)) return Fail(err, failure);
    report = PutPictureAt(path, static_cast<ObjectKind>(kind), pictures[kind], settings);
  }
  // The report is written before the result is tested, so that a failed save is explained as well.
  err << objtool::SaveLines(report, true);
  if (!report.saved()) return kExitFailure;
  out << path << ": restored " << (kind < 0 ? std::string("the store") : std::string("the ") + kKindNames[kind])
      << " from the entry of " << EntryTime(*entry) << " ("
      << (plain ? ReasonText(*entry)
                : ReasonColour(entry->reason) + ReasonText(*entry) + kColourReset)
      << ")\n";
  return kExitSuccess;
}
