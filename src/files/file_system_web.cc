// The browser: files live in memory (memory_files_web.cc) and outlive
// the tab only once written to the browser's storage (IndexedDB) by the
// page's storage module (Module.objeditStorage, src/web/browser_storage.js),
// which writes only what this tab changed, each file its own record. A
// flush therefore writes the changes and waits until they are stored; a
// failure of the write is the flush's failure: ENOSPC when the storage is
// full, EIO otherwise. Every wait on the storage ends, within seconds.
//
// A save's lock is the Web Locks API's, shared by the page's tabs; each tab
// holds the files in memory, so the lock reads in what other tabs stored.
//
// A tab runs objedit on one thread: nothing renames between the look and
// the rename, so a rename that must not replace looks first.
#include <emscripten.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/file_system.h"

namespace {

// The codes of the storage module.
constexpr int kStored = 0;
constexpr int kStorageFull = 1;
constexpr int kStorageSilent = 3;  // no answer in time, or out of reach since

// Writes this tab's changes to the browser's storage: kStored once they
// are there (flushed to the disk when `durable`), else a failure code.
// Done at once on a page without the storage module.
EM_ASYNC_JS(int, WriteToStorage, (int durable), {
  if (!Module.objeditStorage) return 0;
  return await Module.objeditStorage.save(!!durable);
});

// The lock of the store's folder, one for the page's origin (its tabs
// share one home folder): 1 once taken and what other tabs stored read in,
// 0 while another tab holds it, -1 when the storage could not be read
// (but is within reach: out of reach, the tab's memory is all there is).
// Held until ReleaseLock.
EM_ASYNC_JS(int, TakeLock, (), {
  if (!navigator.locks) return 1;
  const taken = await new Promise((resolve) => {
    navigator.locks.request("objedit-store", { ifAvailable: true }, (lock) => {
      if (!lock) {
        resolve(false);
        return;
      }
      resolve(true);
      return new Promise((release) => { Module.objeditReleaseLock = release; });
    });
  });
  if (!taken) return 0;
  if (!Module.objeditStorage) return 1;
  // a storage out of reach holds nothing newer than this tab's memory:
  // the save goes on there, and its flush says that it did not reach it
  if (await Module.objeditStorage.load() == 0 || Module.objeditStorage.unreachable) return 1;
  Module.objeditReleaseLock();
  Module.objeditReleaseLock = null;
  return -1;
});

EM_JS(void, ReleaseLock, (), {
  if (Module.objeditReleaseLock) Module.objeditReleaseLock();
  Module.objeditReleaseLock = null;
});

// The bytes copied into the page, which keeps the newest.
EM_JS(void, HoldInPage, (const char* text, size_t size), {
  if (Module.objeditStorage) Module.objeditStorage.holdPicture(HEAPU8.slice(text, text + size));
});

int Store(bool durable) {
  const int stored = WriteToStorage(durable ? 1 : 0);
  if (stored == kStored) return 0;
  errno = stored == kStorageFull ? ENOSPC : stored == kStorageSilent ? ETIMEDOUT : EIO;
  return -1;
}

}  // namespace

int RenameNoReplace(int dir, const char* from, const char* to) {
  struct stat st;
  if (fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return renameat(dir, from, dir, to);
}

// memory is taken as the bytes are written; the storage's room is known
// only when they are stored, and a flush that finds it full fails
int ReserveSpace(int, off_t) { return 0; }

int TryLockFolder(int) {
  const int taken = TakeLock();
  if (taken == 1) return 0;
  errno = taken == 0 ? EWOULDBLOCK : EIO;
  return -1;
}

void UnlockFolder(int) { ReleaseLock(); }

int FlushFile(int) { return Store(true); }

int FlushFolder(int) { return Store(true); }

int OutliveProgram(int) { return Store(false); }

void HoldWorkInProgress(const char* text, size_t size) { HoldInPage(text, size); }

// The storage's failures as Store() gives them.
const char* FlushFailureWords(bool, int error) {
  if (error == ENOSPC) return "the browser's storage for this page is full";
  if (error == ETIMEDOUT) return "the browser's storage did not answer";
  return "the browser's storage refused it";
}
