// The browser: files live in memory (emscripten's file system) and are
// durable only once copied to the browser's storage (IndexedDB) by
// FS.syncfs. A flush therefore copies everything to that storage and waits
// until it is there; a failure of the copy is the flush's failure.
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

int FlushFile(int) { return CopyOrFail(); }

int FlushFolder(int) { return CopyOrFail(); }

int OutliveProgram(int) { return CopyOrFail(); }
