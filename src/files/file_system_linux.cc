// Linux: fsync, and the rename that refuses to replace.
#include "files/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

int RenameNoReplace(int dir, const char* from, const char* to) {
  int moved = renameat2(dir, from, dir, to, RENAME_NOREPLACE);
  if (moved != 0 && errno != EEXIST) {
    // a file system without that rename: a hard link fails on an existing
    // name just as well, and the new file's own name then goes
    moved = linkat(dir, from, dir, to, 0);
    if (moved == 0) unlinkat(dir, from, 0);
  }
  return moved;
}

int ReserveSpace(int fd, off_t length) {
  int reserved;
  do {
    reserved = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
  } while (reserved != 0 && errno == EINTR);
  return reserved;
}

int TryLockFolder(int dir) {
  int locked;
  do {
    locked = flock(dir, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

void UnlockFolder(int dir) { flock(dir, LOCK_UN); }

int FlushFile(int fd) { return fsync(fd); }

int FlushFolder(int dir) { return fsync(dir); }

int OutliveProgram(int) { return 0; }

void HoldWorkInProgress(const char*, size_t) {}

const char* FlushFailureWords(bool, int) { return nullptr; }
