#include "store/store_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <ctime>
#include <set>

#include "files/file_system.h"
#include "files/replace_file.h"
#include "store/object_image.h"
#include "store/store_paths.h"

namespace {

constexpr const char* kPathFile = "store-path";
constexpr const char* kTempPrefix = ".new-";
// "20261213T162001.123456Z"
constexpr size_t kStampLength = 23;

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// mkdir -p with mode 0700 for the folders it makes.
bool MakeFolders(const std::string& path, Failure* failure) {
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *failure = MakeFailure(Step::kMakeFolder, part, errno);
      return false;
    }
  }
  struct stat st;
  const int error = stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    *failure = MakeFailure(Step::kMakeFolder, path, error);
    return false;
  }
  return true;
}

// FNV-1a: a short, stable key for a path.
uint64_t PathKey(const std::string& path) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The name of the history folder of the store at `store`, before any
// "-2" of a second store with the same name and key.
std::string FolderBase(const std::string& store) {
  char key[32];
  std::snprintf(key, sizeof key, "-%016llx", static_cast<unsigned long long>(PathKey(store)));
  return BaseName(store).substr(0, 64) + key;
}

const char* ReasonName(HistoryReason reason) {
  switch (reason) {
    case HistoryReason::kBeforeSave:
      return "before-save";
    case HistoryReason::kBeforeRestore:
      return "before-restore";
    case HistoryReason::kDiscarded:
      return "discarded";
    case HistoryReason::kUnsaved:
      return "unsaved";
    case HistoryReason::kDiscardedAll:
      return "discarded-all";
    case HistoryReason::kBeforeMerge:
      return "before-merge";
    case HistoryReason::kMergeTheirs:
      return "merge-theirs";
    case HistoryReason::kMergeTheirsInConflicts:
      return "merge-theirs-in-conflicts";
  }
  return "";
}

// An entry's file name taken apart; false for any other file.
bool ParseEntryName(const std::string& name, HistoryEntry* entry) {
  if (name.size() <= kStampLength + 1 || name[8] != 'T' || name[15] != '.' ||
      name[kStampLength - 1] != 'Z' || name[kStampLength] != '-') {
    return false;
  }
  for (size_t i = 0; i < kStampLength - 1; ++i) {
    if (i != 8 && i != 15 && (name[i] < '0' || name[i] > '9')) return false;
  }
  const std::string why = name.substr(kStampLength + 1);
  entry->name = name;
  entry->kind = -1;
  if (why == "before-save") {
    entry->reason = HistoryReason::kBeforeSave;
    return true;
  }
  if (why == "before-restore") {
    entry->reason = HistoryReason::kBeforeRestore;
    return true;
  }
  if (why == "discarded-all") {
    entry->reason = HistoryReason::kDiscardedAll;
    return true;
  }
  if (why == "before-merge") {
    entry->reason = HistoryReason::kBeforeMerge;
    return true;
  }
  if (why == "merge-theirs") {
    entry->reason = HistoryReason::kMergeTheirs;
    return true;
  }
  if (why == "merge-theirs-in-conflicts") {
    entry->reason = HistoryReason::kMergeTheirsInConflicts;
    return true;
  }
  // a picture: without a kind, or with the one it came from or was to go to
  const bool unsaved = why.compare(0, 7, "unsaved") == 0;
  if (!unsaved && why.compare(0, 9, "discarded") != 0) return false;
  entry->reason = unsaved ? HistoryReason::kUnsaved : HistoryReason::kDiscarded;
  const std::string reason = ReasonName(entry->reason);
  if (why == reason) return true;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (why == reason + "-" + kKindNames[kind]) {
      entry->kind = kind;
      return true;
    }
  }
  return false;
}

// The file name's ending of an entry kept for `reason` and `kind`.
std::string EntryEnding(HistoryReason reason, int kind) {
  std::string why = std::string("-") + ReasonName(reason);
  if (HoldsPicture(reason) && kind >= 0 && kind < kKindCount) why += std::string("-") + kKindNames[kind];
  return why;
}

// The entries of the open history folder `dir`, oldest first.
std::vector<HistoryEntry> ListEntries(int dir) {
  std::vector<HistoryEntry> entries;
  if (dir < 0) return entries;
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return entries;
  DIR* names = fdopendir(listing);
  if (!names) {
    close(listing);
    return entries;
  }
  while (struct dirent* item = readdir(names)) {
    HistoryEntry entry;
    if (ParseEntryName(item->d_name, &entry)) entries.push_back(entry);
  }
  closedir(names);
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.name < b.name; });
  return entries;
}

// The number the `count` digits at `text` write; -1 where one is no digit.
int Digits(const char* text, int count) {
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
  utc->tm_year = fields[0] - 1900;
  utc->tm_mon = fields[1] - 1;
  utc->tm_mday = fields[2];
  utc->tm_hour = fields[3];
  utc->tm_min = fields[4];
  utc->tm_sec = fields[5];
  return true;
}

// An entry's stamp as microseconds since 1970; false for one that is no time.
bool StampMicros(const std::string& name, int64_t* micros) {
  struct tm utc;
  if (!StampTime(name, &utc) || name.size() < kStampLength || name[15] != '.' ||
      name[kStampLength - 1] != 'Z') {
    return false;
  }
  const int fraction = Digits(name.c_str() + 16, 6);
  if (fraction < 0) return false;
  *micros = static_cast<int64_t>(timegm(&utc)) * 1000000 + fraction;
  return true;
}

std::string FormatStamp(int64_t micros) {
  const time_t seconds = static_cast<time_t>(micros / 1000000);
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(micros % 1000000));
  return text;
}

// The time of a new entry in microseconds: now, but always after the
// newest entry, so that the names sort in the order of keeping even when
// the clock is behind; computed at once, however far behind it is.
int64_t NewMicros(const std::string& newest) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  const int64_t micros = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
  int64_t last = 0;
  if (newest.empty() || !StampMicros(newest, &last)) return micros;
  return std::max(micros, last + 1);
}

// Whether the open folder `dir` at `path` may hold a history: a folder of
// this user's own that no one else may write to.
bool CheckPrivateFolder(int dir, const std::string& path, Failure* failure) {
  struct stat st;
  if (fstat(dir, &st) != 0) {
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  std::string why;
  if (!S_ISDIR(st.st_mode)) {
    why = "not a folder";
  } else if (st.st_uid != geteuid()) {
    why = "it belongs to user " + std::to_string(st.st_uid) + ", not to you";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "others may write to it";
  }
  if (why.empty()) return true;
  *failure = MakeFailure(Step::kUnsafeFolder, path, 0, why);
  return false;
}

// Opens the folder `name` in `at` (a path where `at` is AT_FDCWD) into
// *dir without following a link, and checks that it is private. A missing
// folder is no failure: *dir is then -1.
bool OpenPrivateFolder(int at, const std::string& name, const std::string& path, int* dir,
                       Failure* failure) {
  *dir = -1;
  struct stat st;
  if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    *failure = MakeFailure(Step::kUnsafeFolder, path, 0, "it is a symbolic link");
    return false;
  }
  const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  if (!CheckPrivateFolder(fd, path, failure)) {
    close(fd);
    return false;
  }
  *dir = fd;
  return true;
}

// The text of the store-path file in `dir`, at most a path's length; ""
// when it is missing or not a regular file.
std::string ReadStorePath(int dir) {
  std::string found;
  const int fd = openat(dir, kPathFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return found;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[4096];
    ssize_t n;
    while (found.size() <= PATH_MAX && (n = read(fd, buffer, sizeof buffer)) > 0)
      found.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return found;
}

// Whether a store-path text names a store, one absolute path and a
// newline, whose history has the folder name `base`; other text is damage.
bool NamesStoreOf(const std::string& text, const std::string& base) {
  if (text.size() < 2 || text[0] != '/' || text.back() != '\n') return false;
  const std::string path = text.substr(0, text.size() - 1);
  if (path.find('\n') != std::string::npos || path.find('\0') != std::string::npos) return false;
  return FolderBase(path) == base;
}


}  // namespace

ssize_t ReadContent(const EntryContent& content, char* buffer, size_t size, off_t offset) {
  if (content.text) {
    const size_t at = static_cast<size_t>(offset);
    if (at >= content.text->size()) return 0;
    const size_t n = std::min(size, content.text->size() - at);
    std::memcpy(buffer, content.text->data() + at, n);
    return static_cast<ssize_t>(n);
  }
  ssize_t n;
  do {
    n = pread(content.fd, buffer, size, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool ContentSize(const EntryContent& content, off_t* size) {
  if (content.text) {
    *size = static_cast<off_t>(content.text->size());
    return true;
  }
  struct stat st;
  if (fstat(content.fd, &st) != 0) return false;
  *size = st.st_size;
  return true;
}

namespace {

// Whether the file `name` in `dir` holds exactly the content.
bool SameAsFile(int dir, const std::string& name, const EntryContent& content, off_t size) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
  char mine[65536];
  char theirs[65536];
  for (off_t offset = 0; same && offset < size;) {
    const ssize_t n = ReadContent(content, mine, sizeof mine, offset);
    same = n > 0 && pread(fd, theirs, static_cast<size_t>(n), offset) == n &&
           std::memcmp(mine, theirs, static_cast<size_t>(n)) == 0;
    offset += n;
  }
  close(fd);
  return same;
}

// Writes the content to `file`, a new file made beside `name` in `dir`,
// not yet in place. Failures name `shown`.
bool WriteContent(FileReplacement& file, int dir, const std::string& name,
                  const std::string& shown, const EntryContent& content, off_t size, bool flush,
                  Failure* failure) {
  ReplaceOptions options;
  options.prefix = kTempPrefix;
  options.mode = 0600;
  options.size = size;
  options.flush = flush;
  if (!file.Begin(dir, name, shown, options, failure)) return false;
  char buffer[65536];
  for (off_t offset = 0; offset < size;) {
    const ssize_t n = ReadContent(content, buffer, sizeof buffer, offset);
    if (n <= 0) {
      // the store shrank under the lock
      *failure = MakeFailure(Step::kRead, shown, n < 0 ? errno : EIO);
      return false;
    }
    if (!file.Write(buffer, static_cast<size_t>(n), failure)) return false;
    offset += n;
  }
  return true;
}

// Writes the content to a new file in `dir` and renames it to `name`: the
// file is either absent or whole. Failures name `shown`.
bool WriteNewFile(int dir, const std::string& name, const std::string& shown,
                  const EntryContent& content, off_t size, Failure* failure) {
  FileReplacement file;
  return WriteContent(file, dir, name, shown, content, size, true, failure) &&
         file.Commit(failure);
}

// The stamp of a new entry after the entry `newest` (or "" for none); ""
// when no stamp of the format sorts after it: the newest is named for the
// last moment of the year 9999, or for a date that is none.
std::string StampAfter(const std::string& newest) {
  const std::string stamp = FormatStamp(NewMicros(newest));
  if (stamp.size() != kStampLength) return "";
  if (!newest.empty() && stamp <= newest.substr(0, kStampLength)) return "";
  return stamp;
}

// Renames the file `from` in `dir` to `to`, never over another file.
bool MoveWithoutReplacing(int dir, const std::string& from, const std::string& to) {
  return RenameNoReplace(dir, from.c_str(), to.c_str()) == 0;
}

// Gives the entries named after the present (kept while the clock was set
// ahead, or planted) the microseconds just after it, in their order, so
// that every later entry has a name after them again: the entries keep
// their order and their content, nothing is renamed over another file.
// *own (if given) is an entry whose new name the caller must know.
void BringEntriesToThePresent(int dir, std::string* own) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  int64_t micros = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
  const std::string present = FormatStamp(micros);
  for (const HistoryEntry& entry : ListEntries(dir)) {
    if (entry.name.compare(0, kStampLength, present) <= 0) continue;
    const std::string why = entry.name.substr(kStampLength);
    for (int attempt = 0; attempt < 10000; ++attempt) {
      const std::string name = FormatStamp(++micros) + why;
      if (name == entry.name) break;
      if (MoveWithoutReplacing(dir, entry.name, name)) {
        if (own && *own == entry.name) *own = name;
        break;
      }
      if (errno != EEXIST) break;  // gone meanwhile, or not to be moved
    }
  }
}

// A stamp after the one of the entry `name`, and not before the present.
std::string NextStamp(const std::string& name) {
  int64_t taken = 0;
  StampMicros(name, &taken);
  return FormatStamp(std::max(taken + 1, NewMicros(name)));
}

// Whether another entry in `dir` has the stamp of the entry `name`: a
// look at each name an entry of that stamp could have, which costs a
// painting editor less than listing the folder.
bool StampShared(int dir, const std::string& name) {
  const std::string stamp = name.substr(0, kStampLength);
  constexpr HistoryReason kReasons[] = {
      HistoryReason::kBeforeSave,   HistoryReason::kBeforeRestore, HistoryReason::kDiscarded,
      HistoryReason::kUnsaved,      HistoryReason::kDiscardedAll,  HistoryReason::kBeforeMerge,
      HistoryReason::kMergeTheirs};
  for (const HistoryReason reason : kReasons) {
    for (int kind = -1; kind < (HoldsPicture(reason) ? kKindCount : 0); ++kind) {
      const std::string other = stamp + EntryEnding(reason, kind);
      struct stat st;
      if (other != name && fstatat(dir, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    }
  }
  return false;
}

// Writes the content once, then puts it in place under the first free name
// from the newest one's on (`newest`: an entry's name, or ""): never over
// another entry, even one kept meanwhile by a save that did not get the
// lock. Where no name is left after the newest, the entries after the
// present are brought back to it first (*own as there). *name is the name
// it took.
bool PutNewEntry(int dir, const std::string& folder, const std::string& newest,
                 const std::string& why, const EntryContent& content, off_t size, bool flush,
                 std::string* own, std::string* name, Failure* failure) {
  std::string stamp = StampAfter(newest);
  if (stamp.empty()) {
    BringEntriesToThePresent(dir, own);
    const std::vector<HistoryEntry> entries = ListEntries(dir);
    stamp = StampAfter(entries.empty() ? "" : entries.back().name);
    // a name that could not be moved: the entry is kept all the same
    if (stamp.empty()) stamp = StampAfter("");
  }
  *name = stamp + why;
  FileReplacement file;
  if (!WriteContent(file, dir, *name, folder + "/" + *name, content, size, flush, failure))
    return false;
  for (int attempt = 0;; ++attempt) {
    if (file.CommitNew(*name, failure)) break;
    if (failure->error != EEXIST || attempt == 10000) return false;
    *name = NextStamp(*name) + why;
  }
  // The stamp alone names the entry in hints: where another writer took
  // the same stamp for an entry of another reason meanwhile, this one moves
  // on. An entry whose check found its stamp alone stays: any later one
  // with that stamp finds it and moves.
  for (int attempt = 0; attempt < 10000 && StampShared(dir, *name); ++attempt) {
    const std::string moved = NextStamp(*name) + why;
    if (MoveWithoutReplacing(dir, *name, moved)) *name = moved;
    else if (errno != EEXIST) break;  // kept all the same, under its name
  }
  return true;
}

}  // namespace

bool HistoryRoot(std::string* root, Failure* failure) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (IsAbsolute(state)) {
    *root = std::string(state) + "/objedit/history";
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    *failure = MakeFailure(Step::kHistory, "", 0, "neither XDG_STATE_HOME nor HOME names a folder");
    return false;
  }
  *root = std::string(home) + "/.local/state/objedit/history";
  return true;
}

std::string EntryStamp(const std::string& name) {
  HistoryEntry entry;
  return ParseEntryName(name, &entry) ? name.substr(0, kStampLength) : name;
}

int FindEntry(const std::vector<HistoryEntry>& entries, const std::string& asked) {
  const bool is_index = !asked.empty() && asked.size() <= 9 &&
                        std::all_of(asked.begin(), asked.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
  if (is_index) {
    const size_t index = std::stoul(asked);
    if (index >= 1 && index <= entries.size()) return static_cast<int>(entries.size() - index);
    return -1;
  }
  const std::string name = BaseName(asked);
  int found = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == name) return static_cast<int>(i);
    // a stamp names the one entry that has it
    if (name.size() == kStampLength && entries[i].name.compare(0, kStampLength, name) == 0) {
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
  }
  return found;
}

std::string ReasonText(const HistoryEntry& entry) {
  switch (entry.reason) {
    case HistoryReason::kBeforeSave:
      return "before save";
    case HistoryReason::kBeforeRestore:
      return "before restore";
    case HistoryReason::kDiscarded:
      return entry.kind < 0 ? "discarded" : std::string("discarded ") + kKindNames[entry.kind];
    case HistoryReason::kUnsaved:
      return entry.kind < 0 ? "unsaved" : std::string("unsaved ") + kKindNames[entry.kind];
    case HistoryReason::kDiscardedAll:
      return "discarded all";
    case HistoryReason::kBeforeMerge:
      return "before merge";
    case HistoryReason::kMergeTheirs:
      return "merge theirs";
    case HistoryReason::kMergeTheirsInConflicts:
      return "merge theirs in conflicts";
  }
  return "";
}

std::string EntryTime(const HistoryEntry& entry) {
  struct tm utc;
  if (!StampTime(entry.name, &utc)) return "?";
  const time_t when = timegm(&utc);
  struct tm local;
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

StoreHistory::~StoreHistory() {
  if (dir_ >= 0) close(dir_);
}

bool StoreHistory::Open(const std::string& store, bool create, Failure* failure) {
  notice_.reset();
  std::string root;
  if (!HistoryRoot(&root, failure)) return false;
  if (create && !MakeFolders(root, failure)) return false;
  int root_dir;
  if (!OpenPrivateFolder(AT_FDCWD, root, root, &root_dir, failure)) return false;
  if (root_dir < 0) {
    if (!create) return true;  // no history yet
    *failure = MakeFailure(Step::kOpen, root, ENOENT);
    return false;
  }
  const std::string base = FolderBase(store);
  const std::string recorded = store + "\n";
  bool opened = false;
  bool failed = false;
  // a folder whose recorded path is another store's is passed over
  for (int candidate = 1; candidate <= 16 && !opened; ++candidate) {
    const std::string name = candidate == 1 ? base : base + "-" + std::to_string(candidate);
    const std::string folder = root + "/" + name;
    const bool made = create && mkdirat(root_dir, name.c_str(), 0700) == 0;
    if (create && !made && errno != EEXIST) {
      *failure = MakeFailure(Step::kMakeFolder, folder, errno);
      failed = true;
      break;
    }
    int dir;
    failed = !OpenPrivateFolder(root_dir, name, folder, &dir, failure);
    if (failed) break;
    if (dir < 0) {
      if (!create) break;  // no history yet
      *failure = MakeFailure(Step::kOpen, folder, ENOENT);
      failed = true;
      break;
    }
    std::string found = ReadStorePath(dir);
    if (found != recorded && !NamesStoreOf(found, base)) {
      // a folder new, or its record missing or damaged: this user's own
      // folder of this store's name and key, written again
      const EntryContent content{-1, &recorded};
      if (!WriteNewFile(dir, kPathFile, folder + "/" + kPathFile, content,
                        static_cast<off_t>(recorded.size()), failure)) {
        close(dir);
        failed = true;
        break;
      }
      if (!made) notice_ = MakeFailure(Step::kPathRewritten, folder + "/" + kPathFile);
      found = recorded;
    }
    if (found == recorded) {
      dir_ = dir;
      folder_ = folder;
      opened = true;
    } else {
      close(dir);
    }
  }
  close(root_dir);
  if (opened || (!failed && !create)) return true;
  if (!failed) *failure = MakeFailure(Step::kHistory, root, 0, "no free folder for " + store);
  return false;
}

std::vector<HistoryEntry> StoreHistory::Entries() const { return ListEntries(dir_); }

int StoreHistory::OpenEntry(const HistoryEntry& entry, Failure* failure) const {
  const std::string path = PathOf(entry);
  const int fd = openat(dir_, entry.name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // a symbolic link is not followed
    *failure = error == ELOOP ? MakeFailure(Step::kNotRegular, path) : MakeFailure(Step::kOpen, path, error);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    *failure = MakeFailure(folder ? Step::kIsDirectory : Step::kNotRegular, path);
    close(fd);
    return -1;
  }
  // a regular file never blocks; reads from it wait for the disk as usual
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool StoreHistory::Keep(HistoryReason reason, int kind, const EntryContent& content, bool locked,
                        Failure* failure, std::string* kept) {
  if (kept) kept->clear();
  off_t size = 0;
  if (!ContentSize(content, &size)) {
    *failure = MakeFailure(Step::kRead, "", errno);
    return false;
  }
  if (size == 0) return true;  // an empty store holds nothing to keep
  // the new files of writes that were killed before their rename; a run
  // still painting writes its unsaved entry without the lock, so only
  // those of processes that are gone
  if (locked) RemoveLeftovers(dir_, kTempPrefix);
  std::vector<HistoryEntry> entries = Entries();
  const std::string newest = entries.empty() ? "" : entries.back().name;
  // A store replaced by a save is kept once: the same bytes as the newest
  // store kept are that entry, which restores exactly them. A picture kept
  // for a kind always gets an entry of its own, so that its hint restores
  // it into that kind whatever an older entry of the same bytes holds.
  if (!KeptAsPicture(reason)) {
    // an unsaved entry goes away once its run ends: it keeps nothing for good
    const HistoryEntry* newest_kept = nullptr;
    for (auto it = entries.rbegin(); it != entries.rend() && !newest_kept; ++it)
      if (it->reason != HistoryReason::kUnsaved) newest_kept = &*it;
    if (newest_kept && !KeptAsPicture(newest_kept->reason) &&
        SameAsFile(dir_, newest_kept->name, content, size)) {
      if (kept) *kept = newest_kept->name;  // kept already, as the newest
      return true;
    }
  }

  const std::string why = EntryEnding(reason, kind);
  std::string name;
  if (!PutNewEntry(dir_, folder_, newest, why, content, size, true, nullptr, &name, failure))
    return false;
  if (kept) *kept = name;
  if (!locked) return true;

  // the bound: drop the oldest entries beyond it, but never the newest of a reason
  entries = Entries();
  std::set<std::string> newest_of_reason;
  std::set<HistoryReason> seen;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (seen.insert(it->reason).second) newest_of_reason.insert(it->name);
  }
  size_t count = entries.size();
  for (const HistoryEntry& entry : entries) {
    if (count <= static_cast<size_t>(kHistoryLimit)) break;
    if (newest_of_reason.count(entry.name)) continue;
    if (unlinkat(dir_, entry.name.c_str(), 0) == 0) --count;
  }
  return true;
}

bool StoreHistory::KeepUnsaved(const EntryContent& content, int kind, std::string* name,
                               Failure* failure) {
  off_t size = 0;
  if (!ContentSize(content, &size)) {
    *failure = MakeFailure(Step::kRead, "", errno);
    return false;
  }
  // A new name each time, after the last one, then the last one removed: a
  // rename over an existing file makes ext4 write it out at once, which
  // would cost the editor a wait for the disk at every stroke. A run cut
  // short between the two leaves both, the newer one whole and current.
  std::string after = *name;
  if (after.empty()) {
    const std::vector<HistoryEntry> entries = Entries();
    if (!entries.empty()) after = entries.back().name;
  }
  std::string entry;
  if (!PutNewEntry(dir_, folder_, after, EntryEnding(HistoryReason::kUnsaved, kind), content, size,
                   false, name, &entry, failure)) {
    return false;
  }
  if (!name->empty()) {
    unlinkat(dir_, name->c_str(), 0);
    OutliveProgram(dir_);  // in the browser, the removal too must reach its storage
  }
  *name = entry;
  return true;
}

bool StoreHistory::Remove(const std::string& name, Failure* failure) {
  if (unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) {
    *failure = MakeFailure(Step::kHistory, folder_ + "/" + name, errno, "could not remove the entry");
    return false;
  }
  OutliveProgram(dir_);  // in the browser, the removal too must reach its storage
  return true;
}
