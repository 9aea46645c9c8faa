// The contents of a store's history: its entries, how one is kept
// whole under a name of its own, and the bounds.
#include "store/store_history.h"

#include <dirent.h>
#include <fcntl.h>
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

#include "files/file_system.h"
#include "files/replace_file.h"
#include "store/history_files.h"
#include "store/history_runs.h"
#include "store/object_image.h"
#include "store/store_paths.h"

namespace {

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

bool WriteNewFile(int dir, const std::string& name, const std::string& shown,
                  const EntryContent& content, off_t size, Failure* failure) {
  FileReplacement file;
  return WriteContent(file, dir, name, shown, content, size, true, failure) &&
         file.Commit(failure);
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

// Whether another entry in `dir` has the stamp of the entry `name`,
// whatever its reason and its run: one pass over the folder's names, once
// per new entry (an editor makes one per stroke), comparing their stamps
// before anything else.
bool StampShared(int dir, const std::string& name) {
  const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* names = fdopendir(listing);
  if (!names) {
    close(listing);
    return false;
  }
  bool shared = false;
  HistoryEntry entry;
  while (struct dirent* item = readdir(names)) {
    if (std::strncmp(item->d_name, name.c_str(), kStampLength) == 0 && item->d_name != name &&
        ParseEntryName(item->d_name, &entry)) {
      shared = true;
      break;
    }
  }
  closedir(names);
  return shared;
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
                        Failure* failure, std::string* kept, bool* added) {
  if (kept) kept->clear();
  if (added) *added = false;
  off_t size = 0;
  if (!ContentSize(content, &size)) {
    *failure = MakeFailure(Step::kRead, "", errno);
    return false;
  }
  if (size == 0) return true;  // an empty store holds nothing to keep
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
      if (InfoOf(it->reason).budget != HistoryBudget::kRuns) newest_kept = &*it;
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
  if (added) *added = true;
  if (locked) Tidy();
  return true;
}

void StoreHistory::Tidy() {
  // the new files of writes that were killed before their rename; a run
  // still painting writes its unsaved entry without the lock, so only
  // those of processes that are gone
  RemoveLeftovers(dir_, kTempPrefix);
  struct timeval now;
  gettimeofday(&now, nullptr);
  const int64_t micros = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
  for (const std::string& name : EntriesBeyondBounds(Entries(), micros, ThisRun(), StateOfRun))
    unlinkat(dir_, name.c_str(), 0);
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
  if (!PutNewEntry(dir_, folder_, after, EntryEnding(HistoryReason::kUnsaved, kind, ThisRun()), content, size,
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

void StoreHistory::RemoveIfSame(const std::string& name, const EntryContent& content) {
  off_t size = 0;
  if (name.empty() || !ContentSize(content, &size) || !SameAsFile(dir_, name, content, size)) return;
  unlinkat(dir_, name.c_str(), 0);
  OutliveProgram(dir_);
}

bool StoreHistory::Holds(const std::string& name) const {
  struct stat st;
  return dir_ >= 0 && fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}
