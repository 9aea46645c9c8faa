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
#include <ctime>
#include <set>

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
  if (why == "unsaved") {
    entry->reason = HistoryReason::kUnsaved;
    return true;
  }
  entry->reason = HistoryReason::kDiscarded;
  if (why == "discarded") return true;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (why == std::string("discarded-") + kKindNames[kind]) {
      entry->kind = kind;
      return true;
    }
  }
  return false;
}

// The time stamp of a new entry: now in UTC to the microsecond, but always
// after the newest entry, so that the names sort in the order of keeping
// even when the clock steps back.
std::string NewStamp(const std::string& newest) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  int64_t micros = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
  auto format = [](int64_t us) {
    const time_t seconds = static_cast<time_t>(us / 1000000);
    struct tm utc;
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(us % 1000000));
    return std::string(text);
  };
  std::string stamp = format(micros);
  const std::string last = newest.substr(0, kStampLength);
  while (!newest.empty() && stamp <= last) stamp = format(++micros);
  return stamp;
}

// Reads up to `size` bytes of the content at `offset`.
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

// Whether the file `name` in `dir` holds exactly the content.
bool SameAsFile(int dir, const std::string& name, const EntryContent& content, off_t size) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && st.st_size == size;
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

// Writes the content to a new file in `dir` and renames it to `name`: the
// file is either absent or whole. Failures name `shown`.
bool WriteNewFile(int dir, const std::string& name, const std::string& shown,
                  const EntryContent& content, off_t size, Failure* failure, bool flush = true) {
  ReplaceOptions options;
  options.prefix = kTempPrefix;
  options.mode = 0600;
  options.size = size;
  options.flush = flush;
  FileReplacement file;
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
  return file.Commit(failure);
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

std::string ReasonText(const HistoryEntry& entry) {
  switch (entry.reason) {
    case HistoryReason::kBeforeSave:
      return "before save";
    case HistoryReason::kBeforeRestore:
      return "before restore";
    case HistoryReason::kDiscarded:
      return entry.kind < 0 ? "discarded" : std::string("discarded ") + kKindNames[entry.kind];
    case HistoryReason::kUnsaved:
      return "unsaved";
  }
  return "";
}

std::string EntryTime(const HistoryEntry& entry) {
  struct tm utc = {};
  if (std::sscanf(entry.name.c_str(), "%4d%2d%2dT%2d%2d%2d", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6) {
    return "?";
  }
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const time_t when = timegm(&utc);
  struct tm local;
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

StoreHistory::~StoreHistory() {
  if (dir_ >= 0) close(dir_);
}

bool StoreHistory::Open(const std::string& store, bool create, Failure* failure) {
  std::string root;
  if (!HistoryRoot(&root, failure)) return false;
  if (create && !MakeFolders(root, failure)) return false;
  char key[32];
  std::snprintf(key, sizeof key, "-%016llx", static_cast<unsigned long long>(PathKey(store)));
  const std::string base = root + "/" + BaseName(store).substr(0, 64) + key;
  const std::string recorded = store + "\n";
  // a folder whose recorded path is another store's is passed over
  for (int candidate = 1; candidate <= 16; ++candidate) {
    const std::string folder = candidate == 1 ? base : base + "-" + std::to_string(candidate);
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      *failure = MakeFailure(Step::kMakeFolder, folder, errno);
      return false;
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      if (!create && errno == ENOENT) return true;  // no history yet
      *failure = MakeFailure(Step::kOpen, folder, errno);
      return false;
    }
    std::string found;
    int fd = openat(dir, kPathFile, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) found.append(buffer, static_cast<size_t>(n));
      close(fd);
    }
    if (found.empty() && create) {
      // a folder new, or left by a write killed before it recorded its store
      const EntryContent content{-1, &recorded};
      if (!WriteNewFile(dir, kPathFile, folder + "/" + kPathFile, content,
                        static_cast<off_t>(recorded.size()), failure)) {
        close(dir);
        return false;
      }
      found = recorded;
    }
    if (found == recorded) {
      dir_ = dir;
      folder_ = folder;
      return true;
    }
    close(dir);
  }
  if (!create) return true;
  *failure = MakeFailure(Step::kHistory, root, 0, "no free folder for " + store);
  return false;
}

std::vector<HistoryEntry> StoreHistory::Entries() const {
  std::vector<HistoryEntry> entries;
  if (dir_ < 0) return entries;
  int listing = openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool StoreHistory::Keep(HistoryReason reason, int kind, const EntryContent& content, bool locked,
                        Failure* failure, std::string* kept) {
  if (kept) kept->clear();
  off_t size = 0;
  if (!ContentSize(content, &size)) {
    *failure = MakeFailure(Step::kRead, "", errno);
    return false;
  }
  if (size == 0) return true;  // an empty store holds nothing to keep
  if (locked) {
    // the new files of writes that were killed before their rename
    int listing = openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* names = listing >= 0 ? fdopendir(listing) : nullptr;
    if (names) {
      while (struct dirent* item = readdir(names)) {
        if (std::strncmp(item->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0)
          unlinkat(dir_, item->d_name, 0);
      }
      closedir(names);
    } else if (listing >= 0) {
      close(listing);
    }
  }
  std::vector<HistoryEntry> entries = Entries();
  const std::string newest = entries.empty() ? "" : entries.back().name;
  // an unsaved entry goes away once its run ends: it keeps nothing for good
  std::string newest_kept;
  for (auto it = entries.rbegin(); it != entries.rend() && newest_kept.empty(); ++it)
    if (it->reason != HistoryReason::kUnsaved) newest_kept = it->name;
  if (!newest_kept.empty() && SameAsFile(dir_, newest_kept, content, size)) {
    if (kept) *kept = newest_kept;  // kept already, as the newest
    return true;
  }

  std::string name = NewStamp(newest) + "-" + ReasonName(reason);
  if (reason == HistoryReason::kDiscarded && kind >= 0) name += std::string("-") + kKindNames[kind];
  if (!WriteNewFile(dir_, name, folder_ + "/" + name, content, size, failure)) return false;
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

bool StoreHistory::KeepUnsaved(const EntryContent& content, std::string* name, Failure* failure) {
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
  const std::string entry = NewStamp(after) + "-" + ReasonName(HistoryReason::kUnsaved);
  if (!WriteNewFile(dir_, entry, folder_ + "/" + entry, content, size, failure, false))
    return false;
  if (!name->empty()) unlinkat(dir_, name->c_str(), 0);
  *name = entry;
  return true;
}

bool StoreHistory::Remove(const std::string& name, Failure* failure) {
  if (unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) {
    *failure = MakeFailure(Step::kHistory, folder_ + "/" + name, errno, "could not remove the entry");
    return false;
  }
  return true;
}
