// The browser: files live in memory (emscripten's file system) and are
// durable only once copied to the browser's storage (IndexedDB) by
// FS.syncfs. A flush therefore copies everything to that storage and waits
// until it is there; a failure of the copy is the flush's failure.
//
// A save's lock is the Web Locks API's, shared by the page's tabs; each tab
// holds the files in memory, so the lock reads them again from storage.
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

// 0 once the files in memory are in the browser's storage, else -1.
// Returns at once on a page that mounted no storage (Module.objeditStorage).
EM_ASYNC_JS(int, CopyToStorage, (), {
  if (!Module.objeditStorage) return 0;
  return await Module.objeditStorage.save();
});

// The lock of the store's folder, one for the page's origin (its tabs
// share one home folder): 1 once taken and the files read again from the
// browser's storage, 0 while another tab holds it, -1 when the files could
// not be read. Held until ReleaseLock.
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
  if (await Module.objeditStorage.load() == 0) return 1;
  Module.objeditReleaseLock();
  return -1;
});

EM_JS(void, ReleaseLock, (), {
  if (Module.objeditReleaseLock) Module.objeditReleaseLock();
  Module.objeditReleaseLock = null;
});

int CopyOrFail() {
  if (CopyToStorage() == 0) return 0;
  errno = EIO;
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

// memory is taken as the bytes are written; there is no disk to run out of
int ReserveSpace(int, off_t) { return 0; }

int TryLockFolder(int) {
  const int taken = TakeLock();
  if (taken == 1) return 0;
  errno = taken == 0 ? EWOULDBLOCK : EIO;
  return -1;
}

void UnlockFolder(int) { ReleaseLock(); }

int FlushFile(int) { return CopyOrFail(); }

int FlushFolder(int) { return CopyOrFail(); }

int OutliveProgram(int) { return CopyOrFail(); }
