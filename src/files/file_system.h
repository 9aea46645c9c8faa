// The few file system calls in which the places objedit runs differ: Linux
// and the browser (whose files live in memory until they are written to
// its storage). Exactly one implementation is linked.
#pragma once

#include <stddef.h>
#include <sys/types.h>

// Renames `from` to `to` in the open folder `dir` only where no file is
// named `to`: 0, or -1 with errno (EEXIST when one is).
int RenameNoReplace(int dir, const char* from, const char* to);

// Reserves the space for the first `length` bytes of the open file `fd`
// without changing its size, so that writing them cannot run out of
// space: 0, or -1 with errno.
int ReserveSpace(int fd, off_t length);

// Makes the bytes written to the open file `fd` durable: 0, or -1 with
// errno.
int FlushFile(int fd);

// Makes the names in the open folder `dir` (new, renamed, removed) durable:
// 0, or -1 with errno.
int FlushFolder(int dir);

// Takes the lock on the open folder `dir` that holds across programs (and
// across the browser's tabs) without waiting: 0, or -1 with errno
// (EWOULDBLOCK while another holds it). Under it the folder's files are
// read as the last holder left them.
int TryLockFolder(int dir);

// Lets go of the lock TryLockFolder took on `dir`.
void UnlockFolder(int dir);

// For a file put in place, or removed, without a flush: makes that change
// of the folder `dir` outlive the program, its crash included (not the
// machine's): 0, or -1 with errno. On Linux the kernel keeps it already;
// the browser keeps only what is written to its storage.
int OutliveProgram(int dir);

// Hands over the store text of the work in progress (`size` bytes: the
// picture being edited, alone in all three places, or the store a save is
// about to write) before it is written anywhere, for a platform whose
// files outlive the program only once its storage takes them: the browser
// holds it in the page, which offers it for download whenever the storage
// cannot keep it. On Linux the files themselves are the copy: nothing.
void HoldWorkInProgress(const char* text, size_t size);

// What a failure of FlushFile (`folder` false) or of FlushFolder or
// OutliveProgram (`folder` true) with errno `error` means where objedit
// runs, in words, without a path: the disk's on Linux, the browser's
// storage in the browser. Null where the failure's own step and errno
// say it (Linux).
const char* FlushFailureWords(bool folder, int error);
