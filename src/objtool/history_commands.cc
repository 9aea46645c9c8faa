#include "objtool/history_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/byte_source.h"
#include "files/unique_fd.h"
#include "objtool/exit_status.h"
#include "objtool/objtool_lines.h"
#include "objtool/restore_hints.h"
#include "pictures/standard_colours.h"
#include "store/store.h"
#include "store/store_check.h"
#include "store/store_history.h"
#include "store/store_paths.h"

namespace {

constexpr const char* kBold = "\x1b[1m";

const char* ReasonColour(HistoryReason reason) { return InfoOf(reason).colour; }

int Fail(TextOut& err, const Failure& failure, const std::string& store) {
  err << HistoryFailureLine(failure, store);
  return kExitFailure;
}

// Opens the store at `path` for reading when it is a regular file,
// without waiting on a FIFO.
bool OpenStoreFile(const std::string& path, UniqueFd* file, Failure* failure) {
  file->reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (file->get() < 0 || fstat(file->get(), &st) != 0) {
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *failure = MakeFailure(S_ISDIR(st.st_mode) ? Step::kIsDirectory : Step::kNotRegular, path);
    return false;
  }
  return true;
}

// The pictures of the open store file `fd`, read from its start.
bool ReadPictures(int fd, const std::string& path, StorePictures* pictures, Failure* failure) {
  for (ObjectImage& image : *pictures) image.fill(0);
  ByteSource source(fd, 0);
  StoreReader in(source);
  ReadStorePictures(in, pictures);
  if (in.read_error() == 0) return true;
  *failure = MakeFailure(Step::kRead, path, in.read_error());
  return false;
}

// Whether two open regular files hold the same bytes, compared a piece at
// a time.
bool SameBytes(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
  char mine[65536];
  char theirs[65536];
  for (off_t at = 0; at < sa.st_size;) {
    const ssize_t n = pread(a, mine, sizeof mine, at);
    if (n <= 0 || pread(b, theirs, static_cast<size_t>(n), at) != n ||
        std::memcmp(mine, theirs, static_cast<size_t>(n)) != 0)
      return false;
    at += n;
  }
  return true;
}

// How many problems `objtool check` finds in the open entry; 0 for a
// clean one.
uint64_t EntryProblems(int fd) {
  ByteSource source(fd, 0);
  const StoreCheck check = CheckStoreFile(source);
  if (check.clean && source.read_error() == 0) return 0;
  return std::max<uint64_t>(check.problem_count, 1);
}

// The history of the store `path`, found but not made; false with a
// message when it cannot be looked at. A store-path written again is told.
bool FindHistory(const std::string& path, StoreHistory* history, std::string* canonical,
                 TextOut& err) {
  Failure failure;
  if (!CanonicalStorePath(path, canonical, &failure) || !history->Open(*canonical, false, &failure)) {
    err << HistoryFailureLine(failure, path);
    return false;
  }
  if (history->notice()) err << HistoryFailureLine(*history->notice(), path);
  return true;
}

// How an entry differs from the store now.
// `unread` is why the store could not be read, or null.
std::string Difference(const HistoryEntry& entry, const StorePictures& pictures, bool same_bytes,
                       const Failure* unread, const StorePictures& now) {
  if (unread) {
    const bool missing = unread->step == Step::kOpen && unread->error == ENOENT;
    return missing ? "store missing" : "store cannot be read";
  }
  if (HoldsPicture(entry.reason)) {
    const ObjectImage& picture = pictures[0];
    if (entry.kind >= 0) {
      return picture == now[entry.kind] ? std::string("same as ") + kKindNames[entry.kind] + " now"
                                        : std::string(kKindNames[entry.kind]) + " differs";
    }
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (picture == now[kind]) return std::string("same as ") + kKindNames[kind] + " now";
    }
    return "in no kind now";
  }
  if (same_bytes) return "same as now";
  std::string kinds;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (pictures[kind] != now[kind]) kinds += std::string(kinds.empty() ? "" : " ") + kKindNames[kind];
  }
  return kinds.empty() ? "same pictures" : "differs: " + kinds;
}

}  // namespace

int RunHistory(const std::string& path, bool plain, TextOut& out, TextOut& err, bool titled) {
  StoreHistory history;
  std::string canonical;
  if (!FindHistory(path, &history, &canonical, err)) return kExitFailure;
  const std::vector<HistoryEntry> entries = history.Entries();
  if (entries.empty()) {
    out << ShellWord(path) << " has no history yet\n";
    return kExitSuccess;
  }
  StorePictures now{};
  UniqueFd store;
  Failure unread;
  const bool store_read =
      OpenStoreFile(path, &store, &unread) && ReadPictures(store.get(), path, &now, &unread);
  Failure error;

  // every row first, so that each column is as wide as its longest text
  struct Row {
    const HistoryEntry* entry;
    std::string reason;
    std::string difference;
    uint64_t problems;
  };
  std::vector<Row> rows;
  // the least widths fit "discarded player" and "differs: floor player"
  size_t reason_width = 16;
  size_t difference_width = 21;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    StorePictures pictures{};
    std::string difference = "unreadable";
    uint64_t problems = 0;
    UniqueFd entry(history.OpenEntry(*it, &error));
    if (entry.get() >= 0 && ReadPictures(entry.get(), history.PathOf(*it), &pictures, &error)) {
      const bool same = store_read && SameBytes(entry.get(), store.get());
      difference = Difference(*it, pictures, same, store_read ? nullptr : &unread, now);
      problems = EntryProblems(entry.get());
    }
    rows.push_back({&*it, ReasonText(*it), difference, problems});
    reason_width = std::max(reason_width, rows.back().reason.size());
    difference_width = std::max(difference_width, rows.back().difference.size());
  }

  // quoted as the hints are: a name that holds a newline stays on its line
  if (titled) {
    out << "History of " << ShellWord(canonical) << ", newest first, in "
        << ShellWord(history.folder()) << ":\n";
  }
  int index = 0;
  for (Row& row : rows) {
    ++index;
    // at least one space after the reason and after the difference
    row.reason.resize(reason_width + 1, ' ');
    row.difference.resize(difference_width + 1, ' ');
    std::string number = std::to_string(index);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    if (plain) {
      out << number << "  " << EntryTime(*row.entry) << "  " << row.reason;
    } else {
      out << kBold << number << kColourReset << "  " << EntryTime(*row.entry) << "  "
          << ReasonColour(row.entry->reason) << row.reason << kColourReset;
    }
    out << row.difference << row.entry->name;
    if (row.problems > 0) out << "  " << objtool::ProblemsMark(row.problems);
    out << '\n';
  }
  return kExitSuccess;
}

int RunRestore(const std::string& entry_name, const std::string& path, int kind, bool plain,
               TextOut& out, TextOut& err) {
  StoreHistory history;
  std::string canonical;
  if (!FindHistory(path, &history, &canonical, err)) return kExitFailure;
  const std::vector<HistoryEntry> entries = history.Entries();
  if (entries.empty()) return Fail(err, MakeFailure(Step::kEmptyHistory, path), path);

  // an index counted from the newest, an entry's stamp or its file name
  int found = -1;
  Failure missing;
  if (!FindEntry(entries, entry_name, path, &found, &missing)) return Fail(err, missing, path);
  const HistoryEntry* entry = &entries[static_cast<size_t>(found)];
  // a picture goes back to the kind it came from or was meant for
  if (kind < 0 && HoldsPicture(entry->reason)) kind = entry->kind;
  if (kind < 0 && HoldsPicture(entry->reason)) {
    err << NoKindLine(entry_name);
    return kExitUsage;
  }

  SaveSettings settings;
  settings.reason = HistoryReason::kBeforeRestore;
  settings.waiting = [&err](const std::string& store) { err << RestoreWaitingLine(store); };
  const std::string entry_path = history.PathOf(*entry);
  Failure failure;
  SaveReport report;
  const UniqueFd file(history.OpenEntry(*entry, &failure));
  if (file.get() < 0) return Fail(err, failure, path);
  const uint64_t problems = EntryProblems(file.get());
  if (kind < 0) {
    // the whole store as it was, byte for byte
    report = ReplaceStoreFrom(path, file.get(), settings);
  } else {
    StorePictures pictures;
    if (!ReadPictures(file.get(), entry_path, &pictures, &failure)) return Fail(err, failure, path);
    report = PutPictureAt(path, static_cast<ObjectKind>(kind), pictures[kind], settings);
  }
  err << RestoreSaveLines(report);
  if (!report.saved()) return kExitFailure;
  if (problems > 0) err << DamagedEntryLine(path, entry->name, problems, report.old_entry);
  out << ShownPath(path) << ": restored " << (kind < 0 ? std::string("the store") : std::string("the ") + kKindNames[kind])
      << " from the entry of " << EntryTime(*entry) << " ("
      << (plain ? ReasonText(*entry)
                : ReasonColour(entry->reason) + ReasonText(*entry) + kColourReset)
      << ")\n";
  return kExitSuccess;
}
