// The browser's files: the C library's file calls answered by MemoryFiles
// inside the program, in place of emscripten's file system in JavaScript
// (most of what the page downloaded). The standard streams go to the page
// a line at a time. The storage module (src/web/browser_storage.js) copies
// the files to and from the browser's storage through the functions
// exported at the end (memory_files_web.js wraps them for scripts).
#include <emscripten.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wasi/api.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/files_changed.h"
#include "files/memory_files.h"

namespace {

MemoryFiles& Files() {
  static MemoryFiles files;
  static const bool made = files.MakeFolders("/tmp", 01777) == 0;
  (void)made;
  return files;
}

// FilesChanged's count: every call that may change the files goes through
// Changing, whatever it answers (a failed one counts too, which costs a
// reader one look more and never one less).
uint64_t g_changes = 0;

template <typename Result>
Result Changing(Result result) {
  ++g_changes;
  return result;
}

bool IsStandardStream(int fd) { return fd >= 0 && fd < MemoryFiles::kFirstDescriptor; }

const char* PathAt(long address) { return reinterpret_cast<const char*>(address); }

// ---- the standard streams

EM_JS(void, PrintLine, (int fd, const char* text), {
  (fd == 1 ? out : err)(UTF8ToString(text));
});

// What was written to standard output and error since their last newline.
std::string& Unfinished(int fd) {
  static std::string lines[2];
  return lines[fd == 1 ? 0 : 1];
}

void WriteToPage(int fd, const char* bytes, size_t size) {
  std::string& line = Unfinished(fd);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\n') {
      line += bytes[i];
      continue;
    }
    PrintLine(fd, line.c_str());
    line.clear();
  }
}

// ---- files the page lends: their bytes stay in the page's memory

EM_JS(size_t, ReadLent, (int id, void* bytes, size_t size, double offset), {
  const lent = Module.objeditFiles.lent(id).subarray(offset, offset + size);
  HEAPU8.set(lent, bytes);
  return lent.length;
});

EM_JS(void, ReleaseLent, (int id), { Module.objeditFiles.release(id); });

size_t ReadLentAt(int id, void* bytes, size_t size, off_t offset) {
  return ReadLent(id, bytes, size, static_cast<double>(offset));
}

const MemoryFiles::Lender kPage = {ReadLentAt, ReleaseLent};

}  // namespace

extern "C" {

// ---- the system calls the C library makes (each answers -errno or a result)

// `rest`: the mode, when `flags` create
long OpenWith(long dir, long path, long flags, va_list rest) {
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
  const int fd = Files().Open(static_cast<int>(dir), PathAt(path), static_cast<int>(flags), mode);
  // a file made or emptied (one opened only to write changes at its write)
  return (flags & (O_CREAT | O_TRUNC)) ? Changing(fd) : fd;
}

long __syscall_openat(long dir, long path, long flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const long fd = OpenWith(dir, path, flags, rest);
  va_end(rest);
  return fd;
}

long __syscall_open(long path, long flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const long fd = OpenWith(AT_FDCWD, path, flags, rest);
  va_end(rest);
  return fd;
}

long __syscall_fstat64(long fd, long st) {
  return Files().Stat(static_cast<int>(fd), reinterpret_cast<struct stat*>(st));
}

long __syscall_fstatat64(long dir, long path, long st, long) {
  return Files().StatAt(static_cast<int>(dir), PathAt(path), reinterpret_cast<struct stat*>(st));
}

long __syscall_stat64(long path, long st) {
  return Files().StatAt(AT_FDCWD, PathAt(path), reinterpret_cast<struct stat*>(st));
}

long __syscall_lstat64(long path, long st) { return __syscall_stat64(path, st); }

long __syscall_ftruncate64(long fd, long low, long high) {
  const off_t length = static_cast<off_t>((static_cast<unsigned long long>(high) << 32) |
                                          static_cast<unsigned long>(low));
  return Changing(Files().Truncate(static_cast<int>(fd), length));
}

long __syscall_getdents64(long fd, long records, long size) {
  return Files().ReadFolder(static_cast<int>(fd), reinterpret_cast<void*>(records),
                            static_cast<size_t>(size));
}

long __syscall_mkdirat(long dir, long path, long mode) {
  return Changing(
      Files().MakeFolderAt(static_cast<int>(dir), PathAt(path), static_cast<mode_t>(mode)));
}

long __syscall_mkdir(long path, long mode) { return __syscall_mkdirat(AT_FDCWD, path, mode); }

long __syscall_unlinkat(long dir, long path, long flags) {
  return Changing(
      Files().RemoveAt(static_cast<int>(dir), PathAt(path), (flags & AT_REMOVEDIR) != 0));
}

long __syscall_unlink(long path) { return __syscall_unlinkat(AT_FDCWD, path, 0); }

long __syscall_renameat(long from_dir, long from, long to_dir, long to) {
  return Changing(Files().RenameAt(static_cast<int>(from_dir), PathAt(from),
                                   static_cast<int>(to_dir), PathAt(to)));
}

long __syscall_faccessat(long dir, long path, long mode, long) {
  return Files().AccessAt(static_cast<int>(dir), PathAt(path), static_cast<int>(mode));
}

long __syscall_chmod(long path, long mode) {
  return Changing(Files().ChangeModeAt(AT_FDCWD, PathAt(path), static_cast<mode_t>(mode)));
}

long __syscall_fchmod(long fd, long mode) {
  return Changing(Files().ChangeMode(static_cast<int>(fd), static_cast<mode_t>(mode)));
}

// one user: an owner can only stay as it is
long __syscall_chown32(long path, long, long) { return Files().ExistsAt(AT_FDCWD, PathAt(path)); }

long __syscall_fchown32(long fd, long, long) {
  struct stat st;
  return Files().Stat(static_cast<int>(fd), &st);
}

long __syscall_geteuid32() { return 0; }

long __syscall_readlink(long path, long, long) {
  return Files().ReadLinkAt(AT_FDCWD, PathAt(path));
}

long __syscall_chdir(long path) { return Files().ChangeFolder(PathAt(path)); }

long __syscall_getcwd(long buffer, long size) {
  return Files().CurrentFolder(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
}

long __syscall_fcntl64(long fd, long command, ...) {
  const int descriptor = static_cast<int>(fd);
  if (IsStandardStream(descriptor)) return command == F_GETFL ? (fd == 0 ? O_RDONLY : O_WRONLY) : 0;
  switch (command) {
    case F_GETFL:
      return Files().Flags(descriptor);
    case F_SETFL: {
      va_list rest;
      va_start(rest, command);
      const int flags = va_arg(rest, int);
      va_end(rest);
      return Files().SetFlags(descriptor, flags);
    }
    case F_GETFD:
    case F_SETFD:
      // nothing is ever run from here: close-on-exec changes nothing
      return Files().Flags(descriptor) < 0 ? -EBADF : 0;
    default:
      return -EINVAL;
  }
}

// Files in memory are always ready.
long __syscall_poll(long fds, long count, long) {
  auto* polled = reinterpret_cast<struct pollfd*>(fds);
  long ready = 0;
  for (long i = 0; i < count; ++i) {
    pollfd& one = polled[i];
    const bool open = IsStandardStream(one.fd) || Files().Flags(one.fd) >= 0;
    one.revents = open ? static_cast<short>(one.events & (POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM))
                       : static_cast<short>(POLLNVAL);
    if (one.revents) ++ready;
  }
  return ready;
}

// ---- the WASI calls for open descriptors (each answers an errno, 0 for none)

__wasi_errno_t __wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* pieces, size_t count,
                               __wasi_size_t* written) {
  const int descriptor = static_cast<int>(fd);
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (descriptor == 1 || descriptor == 2) {
      WriteToPage(descriptor, reinterpret_cast<const char*>(pieces[i].buf), pieces[i].buf_len);
      total += pieces[i].buf_len;
      continue;
    }
    if (IsStandardStream(descriptor)) return EBADF;
    const ssize_t n = Changing(Files().Write(descriptor, pieces[i].buf, pieces[i].buf_len));
    if (n < 0) return static_cast<__wasi_errno_t>(-n);
    total += static_cast<size_t>(n);
  }
  *written = static_cast<__wasi_size_t>(total);
  return 0;
}

__wasi_errno_t __wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* pieces, size_t count,
                              __wasi_size_t* got) {
  const int descriptor = static_cast<int>(fd);
  size_t total = 0;
  for (size_t i = 0; i < count && !IsStandardStream(descriptor); ++i) {
    const ssize_t n = Files().Read(descriptor, pieces[i].buf, pieces[i].buf_len);
    if (n < 0) return static_cast<__wasi_errno_t>(-n);
    total += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < pieces[i].buf_len) break;
  }
  *got = static_cast<__wasi_size_t>(total);  // standard input is empty
  return 0;
}

__wasi_errno_t __wasi_fd_pread(__wasi_fd_t fd, const __wasi_iovec_t* pieces, size_t count,
                               __wasi_filesize_t offset, __wasi_size_t* got) {
  const int descriptor = static_cast<int>(fd);
  if (IsStandardStream(descriptor)) return ESPIPE;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    const ssize_t n = Files().ReadAt(descriptor, pieces[i].buf, pieces[i].buf_len,
                                     static_cast<off_t>(offset + total));
    if (n < 0) return static_cast<__wasi_errno_t>(-n);
    total += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < pieces[i].buf_len) break;
  }
  *got = static_cast<__wasi_size_t>(total);
  return 0;
}

__wasi_errno_t __wasi_fd_seek(__wasi_fd_t fd, __wasi_filedelta_t offset, __wasi_whence_t whence,
                              __wasi_filesize_t* at) {
  const int descriptor = static_cast<int>(fd);
  if (IsStandardStream(descriptor)) return ESPIPE;
  const off_t moved = Files().Seek(descriptor, static_cast<off_t>(offset), whence);
  if (moved < 0) return static_cast<__wasi_errno_t>(-moved);
  *at = static_cast<__wasi_filesize_t>(moved);
  return 0;
}

__wasi_errno_t __wasi_fd_close(__wasi_fd_t fd) {
  const int descriptor = static_cast<int>(fd);
  if (IsStandardStream(descriptor)) return 0;
  return static_cast<__wasi_errno_t>(-Files().Close(descriptor));
}

__wasi_errno_t __wasi_fd_fdstat_get(__wasi_fd_t fd, __wasi_fdstat_t* stat) {
  const int descriptor = static_cast<int>(fd);
  *stat = {};
  if (IsStandardStream(descriptor)) {
    stat->fs_filetype = __WASI_FILETYPE_CHARACTER_DEVICE;
    return 0;
  }
  struct stat st;
  const int known = Files().Stat(descriptor, &st);
  if (known < 0) return static_cast<__wasi_errno_t>(-known);
  stat->fs_filetype = S_ISDIR(st.st_mode) ? __WASI_FILETYPE_DIRECTORY : __WASI_FILETYPE_REGULAR_FILE;
  return 0;
}

// ---- for the storage module: paths are absolute, answers as above

EMSCRIPTEN_KEEPALIVE double MemoryFilesStand(const char* path) { return Files().Stand(path); }

// The folders and regular files under `folder`, one a line: its mode, its
// stand and its path, apart by spaces. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* MemoryFilesList(const char* folder) {
  static std::string listing;
  listing.clear();
  for (const MemoryFiles::Listed& file : Files().ListUnder(folder)) {
    if (file.path.find('\n') != std::string::npos) continue;  // no such name is ever made
    char head[40];
    std::snprintf(head, sizeof head, "%u %llu ", static_cast<unsigned>(file.mode),
                  static_cast<unsigned long long>(file.stand));
    listing.append(head).append(file.path) += '\n';
  }
  return listing.c_str();
}

// The bytes of the file at `path` in place (valid until the next change of
// the files), their count in *size; nullptr for no file.
EMSCRIPTEN_KEEPALIVE const unsigned char* MemoryFilesBytes(const char* path, size_t* size) {
  const std::vector<unsigned char>* bytes = Files().Bytes(path);
  if (!bytes) return nullptr;
  *size = bytes->size();
  return bytes->data();
}

EMSCRIPTEN_KEEPALIVE int MemoryFilesMakeFolders(const char* path, int mode) {
  return Changing(Files().MakeFolders(path, static_cast<mode_t>(mode)));
}

EMSCRIPTEN_KEEPALIVE int MemoryFilesPut(const char* path, int mode, const void* bytes, size_t size) {
  return Changing(Files().PutFile(path, static_cast<mode_t>(mode), bytes, size));
}

// The page's bytes `id`, `size` of them, as a read-only file at `path`.
EMSCRIPTEN_KEEPALIVE int MemoryFilesLend(const char* path, double size, int id) {
  return Changing(Files().PutLent(path, static_cast<off_t>(size), id, &kPage));
}

EMSCRIPTEN_KEEPALIVE int MemoryFilesRemove(const char* path) {
  return Changing(Files().RemoveAt(AT_FDCWD, path, false));
}

}  // extern "C"

uint64_t FilesChanged() { return g_changes; }
