// The history of a store: copies of every store a save replaced and of
// the pictures that were left unsaved, so that nothing made is lost.
//
// The histories live in $XDG_STATE_HOME/objedit/history (or
// ~/.local/state/objedit/history), one folder per store, named after the
// store and keyed by its canonical path, which a file "store-path" in the
// folder records. Each entry is a file in the store's own format, named by
// the time it was kept and why, so that `ls` lists the entries in order:
//
//   20261213T162001.123456Z-before-save      the store a save replaced
//   20261213T162001.123456Z-before-restore   the store objtool restore replaced
//   20261213T162001.123456Z-discarded-floor  a picture that was to be saved
//                                            as floor (the same picture in
//                                            all three places)
//   20261213T162001.123456Z-discarded-player a picture started from the
//                                            player and left unsaved
//   20261213T162001.123456Z-discarded        a new picture left unsaved
//   20261213T162001.123456Z-discarded-all    a store of three pictures that
//                                            was to be saved whole (objtool
//                                            import all)
//   20261213T162001.123456Z-unsaved-p42s7    a picture in the editor of a
//                                            run (here pid 42, started at
//                                            tick 7) that never ended (a
//                                            crash, kill -9): each run
//                                            replaces its own as the
//                                            picture grows
//   20261213T162001.123456Z-unsaved-wall-p42s7
//                                            the same for a picture started
//                                            from the wall
//   20261213T162001.123456Z-before-merge     the store objtool merge replaced
//   20261213T162001.123456Z-merge-theirs     the other side of a merge whose
//                                            cells conflicted, kept whole
//   20261213T162001.123456Z-merge-theirs-in-conflicts
//                                            that merge with theirs in the
//                                            conflicting cells
//
// A new entry is named after the newest one even when the clock is behind.
// Where no name is left after it (an entry named for the last moment of
// the year 9999), the entries named after the present are renamed to it
// first, in their order.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "files/failure.h"
#include "store/history_names.h"
#include "store/history_retention.h"

// What an entry is made of: an open file from its start, or a text.
struct EntryContent {
  int fd = -1;
  const std::string* text = nullptr;
};

// Reads up to `size` bytes of the content at `offset`, as pread() does.
ssize_t ReadContent(const EntryContent& content, char* buffer, size_t size, off_t offset);
// The content's length; false with errno when it cannot be known.
bool ContentSize(const EntryContent& content, off_t* size);

// The folder that holds the histories of all stores. It and the folder of
// each store must be a folder of the user's own (not a link) that no one
// else may write to: any other is refused with Step::kUnsafeFolder.
bool HistoryRoot(std::string* root, Failure* failure);

class StoreHistory {
 public:
  StoreHistory() = default;
  StoreHistory(const StoreHistory&) = delete;
  StoreHistory& operator=(const StoreHistory&) = delete;
  ~StoreHistory();

  // Finds the history of the store at the canonical path `store`; with
  // `create` its folder is made when missing. Without `create` a missing
  // history is no error: exists() is then false.
  // A missing or damaged store-path in the store's folder is written
  // again, and notice() says so.
  bool Open(const std::string& store, bool create, Failure* failure);
  // Finds the history as Open without `create` does, but writes nothing:
  // a folder whose store-path is missing or damaged is read as this
  // store's, as Open would claim it, and left as it is. For a reader that
  // must not write (the page's level, whose write would reach the
  // browser's storage).
  bool OpenToRead(const std::string& store, Failure* failure);
  bool exists() const { return dir_ >= 0; }
  const std::optional<Failure>& notice() const { return notice_; }
  const std::string& folder() const { return folder_; }

  // The entries, oldest first.
  std::vector<HistoryEntry> Entries() const;
  std::string PathOf(const HistoryEntry& entry) const { return folder_ + "/" + entry.name; }
  // Opens an entry for reading, never through a link and never waiting
  // (on a FIFO, say): the descriptor of a regular file, or -1 with the
  // failure.
  int OpenEntry(const HistoryEntry& entry, Failure* failure) const;

  // Adds an entry with `content`: written to a new file, flushed and
  // renamed in, so an entry is never seen partly written. Empty content,
  // and content byte-identical to the newest entry, are not kept again.
  // `locked` says that the store's lock is held: then the history is
  // tidied (Tidy). *name (if given) is the entry that holds the content,
  // "" for none; *added (if given) says whether it is a new entry.
  bool Keep(HistoryReason reason, int kind, const EntryContent& content, bool locked,
            Failure* failure, std::string* name = nullptr, bool* added = nullptr);

  // Under the store's lock: removes the leftovers of killed writes and the
  // entries beyond the bounds (history_retention.h).
  void Tidy();

  // The one entry that is replaced: a run's own "unsaved" entry, of a
  // picture started from `kind` (-1: a new one), named for this run
  // (ThisRun). A new entry with `content` is made, always the newest,
  // never seen partly written; then the entry *name (if not empty) is
  // removed and *name set to the new one. Not flushed to the disk: it is
  // there for the end of the program, not of the system, and costs the
  // editor no wait for the disk.
  bool KeepUnsaved(const EntryContent& content, int kind, std::string* name, Failure* failure);
  // Removes the entry `name` (a run's own unsaved entry, once the picture
  // is saved or kept otherwise).
  bool Remove(const std::string& name, Failure* failure);
  // Removes the entry `name` if it holds exactly `content`: a copy of a
  // store that a failed save left as it was keeps nothing.
  void RemoveIfSame(const std::string& name, const EntryContent& content);
  // Whether the entry `name` is there.
  bool Holds(const std::string& name) const;

 private:
  bool OpenFolder(const std::string& store, bool create, bool write_record, Failure* failure);

  int dir_ = -1;
  std::string folder_;
  std::optional<Failure> notice_;
};
