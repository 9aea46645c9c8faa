// Folders and regular files held in memory, for a place with no file
// system of its own (the browser), reached by the rules of the POSIX calls
// the program makes: paths from the root, from the current folder or from
// an open folder; a file removed or renamed over while open keeps its bytes
// for whoever holds it; a folder read while its names change lists every
// name it keeps exactly once. One user, who may do anything (as root).
//
// Every call answers as the system call would: a value >= 0, or -errno.
// Descriptors start at kFirstDescriptor; those below are the standard
// streams, which are not files here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MemoryFiles {
 public:
  static constexpr int kFirstDescriptor = 3;

  MemoryFiles();
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;
  ~MemoryFiles();

  // ---- the calls (`dir`: an open folder, or AT_FDCWD)
  int Open(int dir, const char* path, int flags, mode_t mode);
  int Close(int fd);
  ssize_t Read(int fd, void* bytes, size_t size);
  ssize_t ReadAt(int fd, void* bytes, size_t size, off_t offset);
  ssize_t Write(int fd, const void* bytes, size_t size);
  off_t Seek(int fd, off_t offset, int whence);
  int Truncate(int fd, off_t length);
  int Stat(int fd, struct stat* st) const;
  int StatAt(int dir, const char* path, struct stat* st) const;
  // `mode`: F_OK or any of R_OK, W_OK, X_OK
  int AccessAt(int dir, const char* path, int mode) const;
  int ChangeMode(int fd, mode_t mode);
  int ChangeModeAt(int dir, const char* path, mode_t mode);
  // whether the file or folder is there: 0, or -errno
  int ExistsAt(int dir, const char* path) const;
  int MakeFolderAt(int dir, const char* path, mode_t mode);
  // `folder`: as rmdir, else as unlink
  int RemoveAt(int dir, const char* path, bool folder);
  int RenameAt(int from_dir, const char* from, int to_dir, const char* to);
  // There are no links: -EINVAL for what is there, else why it is not.
  int ReadLinkAt(int dir, const char* path) const;
  // The open folder's next names as `struct dirent` records ("." and ".."
  // first), as many as fit in `size` bytes: their bytes, 0 at the end.
  ssize_t ReadFolder(int fd, void* records, size_t size);
  // The open flags (O_ACCMODE, O_APPEND, O_NONBLOCK), and their change.
  int Flags(int fd) const;
  int SetFlags(int fd, int flags);
  int ChangeFolder(const char* path);
  // the current folder's path, with its terminating NUL: its length with
  // the NUL, or -ERANGE when it does not fit in `size`
  int CurrentFolder(char* path, size_t size) const;

  // ---- for the storage, which copies the files out and in by path

  // A file's or folder's stand: 0 for a folder, else a number that is
  // different after every change of the file's bytes, and for any other
  // file; -1 when nothing is at `path`.
  double Stand(const char* path) const;

  struct Listed {
    std::string path;
    mode_t mode;
    double stand;
  };
  // The folders and regular files under `folder` (not itself), by path;
  // lent files are not the program's to keep, and not among them.
  std::vector<Listed> ListUnder(const std::string& folder) const;

  // The bytes of the file at `path` (valid until the next change of the
  // files), or nullptr when there is no file.
  const std::vector<unsigned char>* Bytes(const char* path) const;

  // Makes the folder `path` with its missing parents (`mode` for each).
  int MakeFolders(const std::string& path, mode_t mode);
  // Puts `size` bytes in place as a new file at `path` with `mode` (an
  // open one keeps what it had), its missing folders made.
  int PutFile(const std::string& path, mode_t mode, const void* bytes, size_t size);

  // Where the bytes of a lent file are: the page keeps them (a file it
  // hands the program to read once, however large, need not grow the
  // program's memory). `read` copies up to `size` of them from `offset`
  // and answers how many; `release` lets them go once neither a name nor
  // a descriptor holds the file.
  struct Lender {
    size_t (*read)(int id, void* bytes, size_t size, off_t offset);
    void (*release)(int id);
  };
  // Puts a read-only file of `size` bytes at `path` whose bytes `lender`
  // keeps under `id`; it is released at once when it cannot be put.
  int PutLent(const std::string& path, off_t size, int id, const Lender* lender);

 private:
  struct Node;
  struct OpenFile;
  struct Found;
  Found Find(int dir, const char* path) const;
  OpenFile* Opened(int fd) const;
  Node* NewNode(bool folder, mode_t mode);
  // a new file or folder put in `folder` as `name`
  Node* AddNode(Node* folder, const std::string& name, bool is_folder, mode_t mode);
  static void ReleaseNames(Node* folder);
  void Touch(Node& node);
  void Place(Node* folder, Node* node, const std::string& name);
  static void TakeOut(Node* node);
  static void Hold(Node* node);
  static void Release(Node* node);

  Node* root_;
  Node* current_;
  std::vector<std::unique_ptr<OpenFile>> open_;  // by descriptor - kFirstDescriptor
  std::uint64_t last_inode_ = 0;
  std::uint64_t last_change_ = 0;
  std::uint64_t last_placed_ = 0;
};
