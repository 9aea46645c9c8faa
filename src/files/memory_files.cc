// The calls of MemoryFiles, each answering as the system call would.
#include "files/memory_files.h"
#include "files/memory_files_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Reading has no bit to test, as O_RDONLY is 0; a descriptor may write when either of these is
// set.
constexpr int kWriteFlags = O_WRONLY | O_RDWR;

}  // namespace

// ---- opening and closing

int MemoryFiles::Open(int dir, const char* path, int flags, mode_t mode) {
  // A missing last name is no error of Find: node is then null, while folder and name say where a
  // new file would go.
  Found found = Find(dir, path);
  if (found.error) return -found.error;
  const bool writing = (flags & kWriteFlags) != 0;
  Node* node = found.node;
  if (node) {
    if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
    if (node->folder && (writing || (flags & O_TRUNC))) return -EISDIR;
    // A node with a lender has its bytes read from there by ReadAt, so it is refused for writing
    // and truncating before anything changes.
    if (node->lender && (writing || (flags & O_TRUNC))) return -EROFS;
    if (!node->folder && (flags & O_DIRECTORY)) return -ENOTDIR;
    // as Linux: truncated also when opened only to read
    if ((flags & O_TRUNC) && !node->bytes.empty()) {
      // clear() alone would keep the vector's memory; shrink_to_fit() asks for it to be given
      // back.
      node->bytes.clear();
      node->bytes.shrink_to_fit();
      Touch(*node);
    }
  } else {
    if (!(flags & O_CREAT)) return -ENOENT;
    // Open makes files only, so a path that must name a folder cannot be created here.
    if (found.must_be_folder || (flags & O_DIRECTORY)) return -EISDIR;
    node = AddNode(found.folder, found.name, false, mode);
  }
  auto file = std::make_unique<OpenFile>();
  file->node = node;
  // Each open descriptor has its own hold on the node, which Close releases.
  Hold(node);
  // Flags that act only while opening, such as O_CREAT and O_TRUNC, are dropped, so Flags() does
  // not report them.
  file->flags = flags & (O_ACCMODE | O_APPEND | O_NONBLOCK);
  for (size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i]) {
      // The lowest free slot is taken, as POSIX asks of open(): with slots 0 and 2 in use, the new
      // descriptor is kFirstDescriptor + 1.
      open_[i] = std::move(file);
      return static_cast<int>(i) + kFirstDescriptor;
    }
  }
  open_.push_back(std::move(file));
  return static_cast<int>(open_.size()) - 1 + kFirstDescriptor;
}

int MemoryFiles::Close(int fd) {
  const OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  // Released before the reset below, which destroys the OpenFile that names the node.
  Release(file->node);
  // A slot's index is its descriptor, so an empty one between others has to stay; only empty slots
  // at the end are removed.
  open_[static_cast<size_t>(fd - kFirstDescriptor)].reset();
  while (!open_.empty() && !open_.back()) open_.pop_back();
  return 0;
}

// ---- bytes

ssize_t MemoryFiles::ReadAt(int fd, void* bytes, size_t size, off_t offset) {
  const OpenFile* file = Opened(fd);
  if (!file || (file->flags & O_ACCMODE) == O_WRONLY) return -EBADF;
  if (file->node->folder) return -EISDIR;
  if (offset < 0) return -EINVAL;
  const Node& node = *file->node;
  if (node.lender) {
    // Checked before the subtraction below, which would otherwise go negative and turn into a huge
    // size.
    if (offset >= node.lent_size) return 0;
    const size_t wanted = std::min(size, static_cast<size_t>(node.lent_size - offset));
    return static_cast<ssize_t>(node.lender->read(node.lent_id, bytes, wanted, offset));
  }
  const std::vector<unsigned char>& held = node.bytes;
  if (static_cast<size_t>(offset) >= held.size()) return 0;
  const size_t n = std::min(size, held.size() - static_cast<size_t>(offset));
  std::memcpy(bytes, held.data() + offset, n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryFiles::Read(int fd, void* bytes, size_t size) {
  OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  const ssize_t n = ReadAt(fd, bytes, size, file->offset);
  // ReadAt leaves the offset alone, so it moves here by what was really given: at 90 in a file of
  // 100 bytes, a read of 64 gives 10 and the next gives 0.
  if (n > 0) file->offset += n;
  return n;
}

ssize_t MemoryFiles::Write(int fd, const void* bytes, size_t size) {
  OpenFile* file = Opened(fd);
  if (!file || !(file->flags & kWriteFlags)) return -EBADF;
  std::vector<unsigned char>& held = file->node->bytes;
  // Done at each write and not once at opening, because another descriptor may have made the file
  // longer since.
  if (file->flags & O_APPEND) file->offset = static_cast<off_t>(held.size());
  const size_t at = static_cast<size_t>(file->offset);
  if (size == 0) return 0;
  // A write past the end fills the gap with zeros: 5 bytes at offset 20 of a 10-byte file make it
  // 25 long, with bytes 10 to 19 zero.
  if (held.size() < at + size) held.resize(at + size);
  std::memcpy(held.data() + at, bytes, size);
  file->offset += static_cast<off_t>(size);
  Touch(*file->node);
  return static_cast<ssize_t>(size);
}

off_t MemoryFiles::Seek(int fd, off_t offset, int whence) {
  OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  off_t from = 0;
  if (whence == SEEK_CUR) {
    from = file->offset;
  } else if (whence == SEEK_END) {
    from = file->node->size();
  } else if (whence != SEEK_SET) {
    return -EINVAL;
  }
  // Only a place before the start is refused. One past the end is allowed: reading there gives 0
  // bytes, and writing fills the gap.
  if (from + offset < 0) return -EINVAL;
  file->offset = from + offset;
  if (file->node->folder && file->offset == 0) {
    file->dots_given = 0;  // a folder read again from its start
    file->placed_after = 0;
  }
  return file->offset;
}

int MemoryFiles::Truncate(int fd, off_t length) {
  const OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  if (file->node->folder) return -EISDIR;
  if (!(file->flags & kWriteFlags)) return -EINVAL;
  if (length < 0) return -EINVAL;
  // Cuts the file or lengthens it with zeros. The descriptor's offset stays, even where it now
  // lies past the end.
  file->node->bytes.resize(static_cast<size_t>(length));
  Touch(*file->node);
  return 0;
}

// ---- what a file is

namespace {

// Shared by Stat and StatAt, so that a file looks the same by descriptor and by path.
void Describe(std::uint64_t inode, bool folder, mode_t mode, off_t size, timespec modified,
              struct stat* st) {
  *st = {};
  st->st_dev = 1;
  st->st_ino = static_cast<ino_t>(inode);
  st->st_mode = (folder ? S_IFDIR : S_IFREG) | mode;
  st->st_nlink = folder ? 2 : 1;
  st->st_size = folder ? 4096 : size;
  st->st_blksize = 4096;
  // Counted in units of 512 bytes, rounded up: 513 bytes give 2, a folder's 4096 give 8.
  st->st_blocks = static_cast<blkcnt_t>((st->st_size + 511) / 512);
  // A node keeps one time, which serves for all three; reading a file therefore does not move its
  // access time.
  st->st_atim = modified;
  st->st_mtim = modified;
  st->st_ctim = modified;
}

}  // namespace

int MemoryFiles::Stat(int fd, struct stat* st) const {
  const OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  const Node& node = *file->node;
  Describe(node.inode, node.folder, node.mode, node.size(), node.modified, st);
  return 0;
}

int MemoryFiles::StatAt(int dir, const char* path, struct stat* st) const {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  const Node& node = *found.node;
  Describe(node.inode, node.folder, node.mode, node.size(), node.modified, st);
  return 0;
}

int MemoryFiles::ExistsAt(int dir, const char* path) const {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  return found.node ? 0 : -ENOENT;
}

int MemoryFiles::AccessAt(int dir, const char* path, int mode) const {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  // as for root: reading and writing always, running where anyone may
  if ((mode & X_OK) && !found.node->folder && !(found.node->mode & 0111)) return -EACCES;
  return 0;
}

int MemoryFiles::ChangeMode(int fd, mode_t mode) {
  const OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  // Only permission bits are kept; Describe adds the file type, which a caller thus cannot change.
  file->node->mode = mode & 07777;
  return 0;
}

int MemoryFiles::ChangeModeAt(int dir, const char* path, mode_t mode) {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  found.node->mode = mode & 07777;
  return 0;
}

int MemoryFiles::ReadLinkAt(int dir, const char* path) const {
  const int there = ExistsAt(dir, path);
  // There are no symbolic links here, so whatever exists answers EINVAL, as readlink does for a
  // file that is not a link.
  return there == 0 ? -EINVAL : there;
}

// ---- folders

int MemoryFiles::MakeFolderAt(int dir, const char* path, mode_t mode) {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  if (found.node) return -EEXIST;
  AddNode(found.folder, found.name, true, mode);
  return 0;
}

int MemoryFiles::RemoveAt(int dir, const char* path, bool folder) {
  const Found found = Find(dir, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  if (found.node == root_) return folder ? -EBUSY : -EISDIR;
  // rmdir's own answers for a path ending in "." or "..".
  if (found.dots) return folder ? (found.name == "." ? -EINVAL : -ENOTEMPTY) : -EISDIR;
  Node* node = found.node;
  if (folder) {
    if (!node->folder) return -ENOTDIR;
    if (!node->names.empty()) return -ENOTEMPTY;
  } else if (node->folder) {
    return -EISDIR;
  }
  // Taken out of its folder before the release, so that the folder never lists a node already let
  // go. Descriptors still open on it have holds of their own.
  TakeOut(node);
  Release(node);
  return 0;
}

// Every check comes before the first change, so a refused rename leaves both names as they were.
int MemoryFiles::RenameAt(int from_dir, const char* from, int to_dir, const char* to) {
  const Found source = Find(from_dir, from);
  if (source.error) return -source.error;
  if (!source.node) return -ENOENT;
  const Found target = Find(to_dir, to);
  if (target.error) return -target.error;
  if (source.dots || target.dots) return -EBUSY;
  Node* moved = source.node;
  // Two paths to one node: going on would take out and release, as the target, the very node to be
  // moved.
  if (target.node == moved) return 0;
  if (target.must_be_folder && !moved->folder) return -ENOTDIR;
  if (moved->folder) {
    // not into itself
    for (Node* at = target.folder; at != root_; at = at->in) {
      // Moving /a to /a/b/c starts at /a/b and climbs to /a, which is the folder moved. Allowed,
      // it would cut the folder off from the root in a circle.
      if (at == moved) return -EINVAL;
    }
  }
  if (target.node) {
    if (moved->folder && !target.node->folder) return -ENOTDIR;
    if (!moved->folder && target.node->folder) return -EISDIR;
    if (target.node->folder && !target.node->names.empty()) return -ENOTEMPTY;
    TakeOut(target.node);
    Release(target.node);
  }
  TakeOut(moved);
  Place(target.folder, moved, target.name);
  return 0;
}

ssize_t MemoryFiles::ReadFolder(int fd, void* records, size_t size) {
  OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  const Node& folder = *file->node;
  if (!folder.folder) return -ENOTDIR;
  char* out = static_cast<char*>(records);
  size_t used = 0;
  // Appends one record when it fits; the position moves only then.
  auto give = [&](const std::string& name, std::uint64_t inode, bool is_folder) {
    if (used + sizeof(dirent) > size) return false;
    dirent record{};
    record.d_ino = static_cast<ino_t>(inode);
    // For a folder the offset counts the records given. Where to go on is decided by dots_given
    // and placed_after instead.
    record.d_off = ++file->offset;
    record.d_reclen = sizeof(dirent);
    record.d_type = is_folder ? DT_DIR : DT_REG;
    // The record starts zeroed and its last byte is never written, so the name ends in a NUL.
    std::strncpy(record.d_name, name.c_str(), sizeof record.d_name - 1);
    std::memcpy(out + used, &record, sizeof record);
    used += sizeof record;
    return true;
  };
  if (file->dots_given == 0) {
    // A full buffer ends the call with the bytes given so far, and the next call goes on from
    // there. EINVAL means that not even one record fitted.
    if (!give(".", folder.inode, true)) return used ? static_cast<ssize_t>(used) : -EINVAL;
    file->dots_given = 1;
  }
  if (file->dots_given == 1) {
    if (!give("..", folder.in ? folder.in->inode : folder.inode, true)) {
      return used ? static_cast<ssize_t>(used) : -EINVAL;
    }
    file->dots_given = 2;
  }
  // from the first name after the last one given: names removed meanwhile
  // move nothing, and none is given twice
  for (const Node* node : folder.names) {
    // Relies on the names standing in the order of their placed numbers. If 7 was given last and
    // then removed, the next call still starts at the first number above 7.
    if (node->placed <= file->placed_after) continue;
    if (!give(node->name, node->inode, node->folder)) return used ? static_cast<ssize_t>(used) : -EINVAL;
    file->placed_after = node->placed;
  }
  return static_cast<ssize_t>(used);
}

int MemoryFiles::Flags(int fd) const {
  const OpenFile* file = Opened(fd);
  return file ? file->flags : -EBADF;
}

int MemoryFiles::SetFlags(int fd, int flags) {
  OpenFile* file = Opened(fd);
  if (!file) return -EBADF;
  // The access mode stays as opened, so a descriptor for reading cannot be turned into one for
  // writing.
  file->flags = (file->flags & O_ACCMODE) | (flags & (O_APPEND | O_NONBLOCK));
  return 0;
}

int MemoryFiles::ChangeFolder(const char* path) {
  const Found found = Find(AT_FDCWD, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  if (!found.node->folder) return -ENOTDIR;
  // Held before the old one is released: when both are the same folder, releasing first could drop
  // its last hold.
  Hold(found.node);
  Release(current_);
  current_ = found.node;
  return 0;
}

int MemoryFiles::CurrentFolder(char* path, size_t size) const {
  if (!current_->in) return -ENOENT;
  std::string whole;
  // Built from the innermost folder outwards: for /a/b first "/b", then "/a/b".
  for (const Node* at = current_; at != root_; at = at->in) whole.insert(0, "/" + at->name);
  if (whole.empty()) whole = "/";
  // The NUL needs room too: "/a/b" takes 5 bytes. The length returned counts it, as Linux's getcwd
  // system call does.
  if (whole.size() + 1 > size) return -ERANGE;
  std::memcpy(path, whole.c_str(), whole.size() + 1);
  return static_cast<int>(whole.size() + 1);
}
