/*
 * Keeps a tree of files and folders in memory and answers file calls on it, with a negative errno
 * for a failure. A path goes through Find to a folder, a last name and a node; a descriptor goes
 * through Opened to its slot in open_. Nodes are counted by hand with Hold and Release, so a file
 * whose name is removed stays readable through the descriptors still open on it. Rising counters
 * mark when bytes changed and when names were placed, which the storage calls and ReadFolder
 * depend on.
 */
#include "files/memory_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

// A folder points to its nodes through names and each node back through in; neither pointer is
// counted by itself. Hold and Release must be paired for every holder, since the last Release
// deletes the node.
struct MemoryFiles::Node {
  bool folder = false;
  mode_t mode = 0;  // permission bits
  std::uint64_t inode = 0;
  std::uint64_t change = 0;  // last_change_ at the last change of the bytes
  timespec modified{};
  std::vector<unsigned char> bytes;  // a file's
  // A folder's names, in the order they were put there (so that a reading
  // of the folder goes on where it was whatever is removed meanwhile).
  std::vector<Node*> names;
  // its place: the folder holding it, null once removed (the root is in
  // itself); its name there, and when it was put there
  Node* in = nullptr;
  std::string name;
  std::uint64_t placed = 0;
  // what keeps it: its name, each descriptor open on it, being the
  // current folder
  int holders = 0;
  // a lent file's keeper, its bytes' id and their count
  const Lender* lender = nullptr;
  int lent_id = 0;
  off_t lent_size = 0;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    // A lent id goes back only with the node itself, so a descriptor open on a removed lent file
    // can still read it.
    if (lender) lender->release(lent_id);
  }
  off_t size() const { return lender ? lent_size : static_cast<off_t>(bytes.size()); }
  // The length is passed because the name is a piece of a longer path and ends at a slash, not at
  // a null.
  Node* Named(const char* text, size_t length) const {
    for (Node* node : names) {
      if (node->name.size() == length && std::memcmp(node->name.data(), text, length) == 0) return node;
    }
    return nullptr;
  }
};

// Each Open makes one of its own, so two descriptors on the same file have separate offsets and
// flags.
struct MemoryFiles::OpenFile {
  Node* node = nullptr;
  int flags = 0;
  off_t offset = 0;
  // a folder's reading: "." and ".." given (0, 1, 2), then the names
  // placed after `placed_after`
  int dots_given = 0;
  std::uint64_t placed_after = 0;
};

// A path looked up: the folder it ends in, the last name in it, and what
// that name is (null when nothing is).
struct MemoryFiles::Found {
  // A positive errno, which the callers negate. A missing last name is no error here: folder and
  // name are then set and node is null, which is what Open, MakeFolderAt and RenameAt need to put
  // something there.
  int error = 0;
  Node* folder = nullptr;
  std::string name;
  Node* node = nullptr;
  bool dots = false;            // the last name is "." or ".."
  bool must_be_folder = false;  // the path ends in "/"
};

namespace {

constexpr int kWriteFlags = O_WRONLY | O_RDWR;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

MemoryFiles::MemoryFiles() : root_(NewNode(true, 0755)), current_(root_) {
  // With the root inside itself, ".." at the root stays at the root, and a null in can serve as
  // the sign of a removed folder.
  root_->in = root_;
  Hold(root_);  // its own name
  Hold(root_);  // the current folder
}

MemoryFiles::~MemoryFiles() {
  // The holds are dropped by kind: descriptors, the current folder, then the names. The root's own
  // name goes last, because ReleaseNames still walks from the root.
  for (auto& file : open_) {
    if (file) Release(file->node);
  }
  Release(current_);
  ReleaseNames(root_);
  Release(root_);
}

// Lets go of every name in `folder` and below.
void MemoryFiles::ReleaseNames(Node* folder) {
  for (Node* node : folder->names) {
    // The folder's contents go first, since the Release below may delete the node and its list of
    // names with it.
    if (node->folder) ReleaseNames(node);
    node->in = nullptr;
    Release(node);
  }
  folder->names.clear();
}

MemoryFiles::Node* MemoryFiles::NewNode(bool folder, mode_t mode) {
  Node* node = new Node;
  node->folder = folder;
  node->mode = mode & 07777;
  node->inode = ++last_inode_;
  Touch(*node);
  return node;
}

MemoryFiles::Node* MemoryFiles::AddNode(Node* folder, const std::string& name, bool is_folder,
                                        mode_t mode) {
  Node* node = NewNode(is_folder, mode);
  // A new node starts with no holders; this hold belongs to the name and is dropped by whoever
  // removes it.
  Hold(node);  // its name
  Place(folder, node, name);
  return node;
}

void MemoryFiles::Touch(Node& node) {
  node.change = ++last_change_;
  node.modified = Now();
}

void MemoryFiles::Hold(Node* node) { ++node->holders; }

void MemoryFiles::Release(Node* node) {
  if (--node->holders == 0) delete node;
}

// Puts `node` in `folder` as `name`; its name's hold is the caller's.
void MemoryFiles::Place(Node* folder, Node* node, const std::string& name) {
  node->in = folder;
  node->name = name;
  // The number is new for every placing, a rename included, and the node goes to the end of names.
  // That keeps names in rising order of placed, which ReadFolder uses to find where it stopped.
  node->placed = ++last_placed_;
  folder->names.push_back(node);
  Touch(*folder);
}

// Takes `node` out of its folder; its name's hold is the caller's.
void MemoryFiles::TakeOut(Node* node) {
  // The node must still be in a folder. Erasing keeps the order of the other names, and the null
  // in at the end makes Find refuse paths that start from a removed folder.
  std::vector<Node*>& names = node->in->names;
  names.erase(std::find(names.begin(), names.end(), node));
  node->modified = Now();
  node->in->modified = node->modified;
  node->in = nullptr;
}

// A descriptor is its index in open_ plus kFirstDescriptor. Numbers outside the table and closed
// slots both give null, which the callers turn into EBADF.
MemoryFiles::OpenFile* MemoryFiles::Opened(int fd) const {
  const int index = fd - kFirstDescriptor;
  if (index < 0 || index >= static_cast<int>(open_.size())) return nullptr;
  return open_[static_cast<size_t>(index)].get();
}

// Walks the path name by name from the root, the current folder or the folder open on `dir`. For
// "/a//b/" the first round takes "a" and skips both slashes, the second takes "b" as the last
// name: folder is a, name is "b", and must_be_folder is set by the closing slash.
MemoryFiles::Found MemoryFiles::Find(int dir, const char* path) const {
  Found found;
  if (!path || !*path) {
    found.error = ENOENT;
    return found;
  }
  Node* at;
  if (*path == '/') {
    at = root_;
  } else if (dir == AT_FDCWD) {
    at = current_;
  } else {
    const OpenFile* file = Opened(dir);
    if (!file) {
      found.error = EBADF;
      return found;
    }
    if (!file->node->folder) {
      found.error = ENOTDIR;
      return found;
    }
    at = file->node;
  }
  found.must_be_folder = path[std::strlen(path) - 1] == '/';
  const char* name = ".";  // the root itself, for "/"
  size_t length = 1;
  for (const char* p = path;;) {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end && *end != '/') ++end;
    // Only a path made of slashes alone has no name here; it keeps the "." set above, which leads
    // to the root.
    if (end != p) {
      name = p;
      length = static_cast<size_t>(end - p);
    }
    const char* after = end;
    while (*after == '/') ++after;
    const bool last = *after == '\0';
    // A removed folder can still be reached as the current folder or through a descriptor. This
    // check comes before the one for dots, because ".." would otherwise follow a null in.
    if (!at->in) {
      found.error = ENOENT;  // a removed folder holds nothing
      return found;
    }
    Node* next;
    const bool dots = (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
    if (dots) {
      next = length == 1 ? at : at->in;
    } else {
      next = at->Named(name, length);
    }
    if (last) {
      found.folder = at;
      found.name.assign(name, length);
      found.node = next;
      found.dots = dots;
      if (next && found.must_be_folder && !next->folder) found.error = ENOTDIR;
      return found;
    }
    if (!next) {
      found.error = ENOENT;
      return found;
    }
    if (!next->folder) {
      found.error = ENOTDIR;
      return found;
    }
    at = next;
    p = after;
  }
}

// ---- opening and closing

int MemoryFiles::Open(int dir, const char* path, int flags, mode_t mode) {
  // The refusals all come before the file is emptied or made, so an open that fails leaves the
  // tree as it was. A file that is already empty is not touched by O_TRUNC and keeps its change
  // number.
  Found found = Find(dir, path);
  if (found.error) return -found.error;
  const bool writing = (flags & kWriteFlags) != 0;
  Node* node = found.node;
  if (node) {
    if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
    if (node->folder && (writing || (flags & O_TRUNC))) return -EISDIR;
    if (node->lender && (writing || (flags & O_TRUNC))) return -EROFS;
    if (!node->folder && (flags & O_DIRECTORY)) return -ENOTDIR;
    // as Linux: truncated also when opened only to read
    if ((flags & O_TRUNC) && !node->bytes.empty()) {
      node->bytes.clear();
      node->bytes.shrink_to_fit();
      Touch(*node);
    }
  } else {
    if (!(flags & O_CREAT)) return -ENOENT;
    if (found.must_be_folder || (flags & O_DIRECTORY)) return -EISDIR;
    node = AddNode(found.folder, found.name, false, mode);
  }
  auto file = std::make_unique<OpenFile>();
  file->node = node;
  Hold(node);
  // Only the flags that matter to later calls are kept; O_CREAT, O_EXCL and O_TRUNC have done
  // their work by now.
  file->flags = flags & (O_ACCMODE | O_APPEND | O_NONBLOCK);
  // The lowest free slot is taken, as POSIX asks of descriptors: with slots 0 and 2 in use, the
  // new file gets slot 1.
  for (size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i]) {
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
  Release(file->node);
  // Closing empties the slot but does not move the others, whose descriptors are their indexes;
  // only empty slots at the end of the table are dropped.
  open_[static_cast<size_t>(fd - kFirstDescriptor)].reset();
  while (!open_.empty() && !open_.back()) open_.pop_back();
  return 0;
}

// ---- bytes

ssize_t MemoryFiles::ReadAt(int fd, void* bytes, size_t size, off_t offset) {
  // The descriptor's offset is neither used nor moved here; Read adds that. Reading is cut at the
  // end of the file: with 10 bytes held, 8 wanted at offset 7 give 3, and an offset of 10 or more
  // gives 0.
  const OpenFile* file = Opened(fd);
  if (!file || (file->flags & O_ACCMODE) == O_WRONLY) return -EBADF;
  if (file->node->folder) return -EISDIR;
  if (offset < 0) return -EINVAL;
  const Node& node = *file->node;
  if (node.lender) {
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
  if (n > 0) file->offset += n;
  return n;
}

ssize_t MemoryFiles::Write(int fd, const void* bytes, size_t size) {
  OpenFile* file = Opened(fd);
  // Open refuses folders and lent files for writing, and SetFlags cannot change the access mode,
  // so past this line the node is a file with bytes of its own.
  if (!file || !(file->flags & kWriteFlags)) return -EBADF;
  std::vector<unsigned char>& held = file->node->bytes;
  if (file->flags & O_APPEND) file->offset = static_cast<off_t>(held.size());
  const size_t at = static_cast<size_t>(file->offset);
  if (size == 0) return 0;
  // Writing beyond the end fills the gap with zeros: 5 bytes at offset 15 of a 10-byte file make
  // it 20 bytes long, of which 10 to 14 are zero.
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
  // An offset beyond the end is accepted and changes nothing in the file until something is
  // written there.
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
  // A longer length adds zero bytes, a shorter one drops the tail. The offsets of open descriptors
  // stay where they are, even beyond the new end.
  file->node->bytes.resize(static_cast<size_t>(length));
  Touch(*file->node);
  return 0;
}

// ---- what a file is

namespace {

void Describe(std::uint64_t inode, bool folder, mode_t mode, off_t size, timespec modified,
              struct stat* st) {
  *st = {};
  st->st_dev = 1;
  st->st_ino = static_cast<ino_t>(inode);
  st->st_mode = (folder ? S_IFDIR : S_IFREG) | mode;
  st->st_nlink = folder ? 2 : 1;
  st->st_size = folder ? 4096 : size;
  st->st_blksize = 4096;
  // Blocks count 512 bytes each, rounded up: a size of 513 gives 2, a size of 0 gives 0.
  st->st_blocks = static_cast<blkcnt_t>((st->st_size + 511) / 512);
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
  // The mode is no part of the bytes, so Touch is not called and the change number stays;
  // ListUnder reports the mode beside it.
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
  // No node is a symbolic link, so a name that exists gets EINVAL, readlink's answer for anything
  // but a link.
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
  // The root is tested before the dots because "/" is itself found under the name ".", and would
  // otherwise get the answer meant for "." in an ordinary folder.
  if (found.node == root_) return folder ? -EBUSY : -EISDIR;
  if (found.dots) return folder ? (found.name == "." ? -EINVAL : -ENOTEMPTY) : -EISDIR;
  Node* node = found.node;
  if (folder) {
    if (!node->folder) return -ENOTDIR;
    if (!node->names.empty()) return -ENOTEMPTY;
  } else if (node->folder) {
    return -EISDIR;
  }
  // TakeOut needs the node alive, so the name's hold is dropped after it. The bytes go at once if
  // nothing else holds the node, else with the last descriptor's Close.
  TakeOut(node);
  Release(node);
  return 0;
}

int MemoryFiles::RenameAt(int from_dir, const char* from, int to_dir, const char* to) {
  const Found source = Find(from_dir, from);
  if (source.error) return -source.error;
  if (!source.node) return -ENOENT;
  const Found target = Find(to_dir, to);
  if (target.error) return -target.error;
  if (source.dots || target.dots) return -EBUSY;
  Node* moved = source.node;
  // Renaming a file to itself must end here; further down it would be taken out as the target and
  // released before being moved.
  if (target.node == moved) return 0;
  if (target.must_be_folder && !moved->folder) return -ENOTDIR;
  if (moved->folder) {
    // not into itself
    for (Node* at = target.folder; at != root_; at = at->in) {
      // Moving /a to /a/b/c starts at the target's folder b, goes up to a and finds the moved
      // folder. Allowing it would cut a loop of folders off from the root.
      if (at == moved) return -EINVAL;
    }
  }
  if (target.node) {
    if (moved->folder && !target.node->folder) return -ENOTDIR;
    if (!moved->folder && target.node->folder) return -EISDIR;
    if (target.node->folder && !target.node->names.empty()) return -ENOTEMPTY;
    // The old target goes only after every check has passed, so a refused rename loses nothing.
    TakeOut(target.node);
    Release(target.node);
  }
  // The name's hold travels with the node: neither TakeOut nor Place changes the count, and
  // descriptors open on it stay valid.
  TakeOut(moved);
  Place(target.folder, moved, target.name);
  return 0;
}

// Fills the buffer with whole records of one fixed size and returns the bytes used, 0 once all
// names were given. With room for two and a half records the first call gives "." and "..", and
// the next goes on with the first name. A buffer too small for even one record gets EINVAL.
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
    record.d_off = ++file->offset;
    record.d_reclen = sizeof(dirent);
    record.d_type = is_folder ? DT_DIR : DT_REG;
    std::strncpy(record.d_name, name.c_str(), sizeof record.d_name - 1);
    std::memcpy(out + used, &record, sizeof record);
    used += sizeof record;
    return true;
  };
  if (file->dots_given == 0) {
    if (!give(".", folder.inode, true)) return used ? static_cast<ssize_t>(used) : -EINVAL;
    file->dots_given = 1;
  }
  if (file->dots_given == 1) {
    // A removed folder has no parent any more, so its ".." shows the folder's own inode.
    if (!give("..", folder.in ? folder.in->inode : folder.inode, true)) {
      return used ? static_cast<ssize_t>(used) : -EINVAL;
    }
    file->dots_given = 2;
  }
  // from the first name after the last one given: names removed meanwhile
  // move nothing, and none is given twice
  for (const Node* node : folder.names) {
    // Relies on names being in rising order of placed: all up to the last one given are passed
    // over, and a name added during the reading comes later.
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
  // The access mode stays as it was at opening; only appending and non-blocking can be switched.
  file->flags = (file->flags & O_ACCMODE) | (flags & (O_APPEND | O_NONBLOCK));
  return 0;
}

int MemoryFiles::ChangeFolder(const char* path) {
  const Found found = Find(AT_FDCWD, path);
  if (found.error) return -found.error;
  if (!found.node) return -ENOENT;
  if (!found.node->folder) return -ENOTDIR;
  Hold(found.node);
  // If the old folder was removed while it was current, this may be its last hold and delete it.
  Release(current_);
  current_ = found.node;
  return 0;
}

int MemoryFiles::CurrentFolder(char* path, size_t size) const {
  if (!current_->in) return -ENOENT;
  std::string whole;
  // The path is built from its end: for /a/b first "/b", then "/a" is put before it. The result
  // counts the closing null, as Linux's getcwd call does, so this one returns 5 and needs a buffer
  // of at least 5.
  for (const Node* at = current_; at != root_; at = at->in) whole.insert(0, "/" + at->name);
  if (whole.empty()) whole = "/";
  if (whole.size() + 1 > size) return -ERANGE;
  std::memcpy(path, whole.c_str(), whole.size() + 1);
  return static_cast<int>(whole.size() + 1);
}

// ---- for the storage

double MemoryFiles::Stand(const char* path) const {
  const Found found = Find(AT_FDCWD, path);
  if (found.error || !found.node) return -1;
  // Comparing two answers tells whether a file's bytes were written or the file was replaced in
  // between, since each Touch gives a new number. A double holds these whole numbers exactly up to
  // 2^53.
  return found.node->folder ? 0 : static_cast<double>(found.node->change);
}

std::vector<MemoryFiles::Listed> MemoryFiles::ListUnder(const std::string& folder) const {
  std::vector<Listed> listed;
  const Found found = Find(AT_FDCWD, folder.c_str());
  if (found.error || !found.node || !found.node->folder) return listed;
  // the folders still to list, each by its index in `listed` (-1: `folder`)
  std::vector<std::pair<long, const Node*>> folders{{-1, found.node}};
  while (!folders.empty()) {
    const auto [index, at] = folders.back();
    folders.pop_back();
    for (const Node* node : at->names) {
      if (node->lender) continue;
      // This reference is read to build the new path before push_back can move the elements, and
      // is fetched again for each name.
      const std::string& outer = index < 0 ? folder : listed[static_cast<size_t>(index)].path;
      listed.push_back({outer + "/" + node->name,
                        static_cast<mode_t>((node->folder ? S_IFDIR : S_IFREG) | node->mode),
                        node->folder ? 0 : static_cast<double>(node->change)});
      if (node->folder) folders.emplace_back(static_cast<long>(listed.size()) - 1, node);
    }
  }
  return listed;
}

const std::vector<unsigned char>* MemoryFiles::Bytes(const char* path) const {
  const Found found = Find(AT_FDCWD, path);
  if (found.error || !found.node || found.node->folder || found.node->lender) return nullptr;
  // The pointer leads into the node itself and holds only while the file stays. An empty file
  // gives an empty vector, not null.
  return &found.node->bytes;
}

int MemoryFiles::MakeFolders(const std::string& path, mode_t mode) {
  // Each slash and the end of the path close one part: "/a/b" makes "/a" at 2 and "/a/b" at 4.
  // EEXIST passes for a file as well; a file in the middle fails the next part with ENOTDIR, one
  // at the end is caught by the check after the loop.
  for (size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    const int made = MakeFolderAt(AT_FDCWD, part.c_str(), mode);
    if (made != 0 && made != -EEXIST) return made;
  }
  struct stat st;
  const int there = StatAt(AT_FDCWD, path.c_str(), &st);
  if (there != 0) return there;
  return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}

int MemoryFiles::PutFile(const std::string& path, mode_t mode, const void* bytes, size_t size) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const int made = MakeFolders(path.substr(0, slash), 0700);
    if (made != 0) return made;
  }
  // The old file is removed, not overwritten, so a descriptor open on it keeps the old bytes and
  // the new file has its own inode and mode.
  const int removed = RemoveAt(AT_FDCWD, path.c_str(), false);
  if (removed != 0 && removed != -ENOENT) return removed;
  const int fd = Open(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return fd;
  const ssize_t written = Write(fd, bytes, size);
  Close(fd);
  return written < 0 ? static_cast<int>(written) : 0;
}

int MemoryFiles::PutLent(const std::string& path, off_t size, int id, const Lender* lender) {
  const Found found = Find(AT_FDCWD, path.c_str());
  int error = found.error ? found.error : found.node ? EEXIST : 0;
  if (error == 0 && found.must_be_folder) error = EISDIR;
  if (error) {
    // The id is this method's to give back from the call on: here when the file cannot be placed,
    // otherwise in the node's destructor. A caller must not release it after a failure.
    lender->release(id);
    return -error;
  }
  Node* node = AddNode(found.folder, found.name, false, 0400);
  node->lender = lender;
  node->lent_id = id;
  node->lent_size = size;
  return 0;
}
