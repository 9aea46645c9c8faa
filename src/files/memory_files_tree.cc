// The tree of MemoryFiles: its nodes, how they are held, placed and taken
// out, the descriptors' table, and the lookup of a path.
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

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

MemoryFiles::MemoryFiles() : root_(NewNode(true, 0755)), current_(root_) {
  // With the root inside itself, ".." from it stays there, and Find does not take it for a removed
  // folder, whose `in` is null.
  root_->in = root_;
  Hold(root_);  // its own name
  Hold(root_);  // the current folder
}

MemoryFiles::~MemoryFiles() {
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
    // The names below go first: they are reached only through this node, which Release may delete.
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
  Hold(node);  // its name
  Place(folder, node, name);
  return node;
}

void MemoryFiles::Touch(Node& node) {
  // One counter serves all nodes, so a file put anew at an old path gets a new number, even when
  // the clock gives the same time twice.
  node.change = ++last_change_;
  node.modified = Now();
}

void MemoryFiles::Hold(Node* node) { ++node->holders; }

void MemoryFiles::Release(Node* node) {
  // The node may be gone after this, so callers must be done with it; deleting a lent one also
  // hands its bytes back.
  if (--node->holders == 0) delete node;
}

// Puts `node` in `folder` as `name`; its name's hold is the caller's.
void MemoryFiles::Place(Node* folder, Node* node, const std::string& name) {
  node->in = folder;
  node->name = name;
  // Numbers rise along `names`, as new ones go to the end. A reading that stopped after 5 goes on
  // with 6, even if 4 has been removed since.
  node->placed = ++last_placed_;
  folder->names.push_back(node);
  Touch(*folder);
}

// Takes `node` out of its folder; its name's hold is the caller's.
void MemoryFiles::TakeOut(Node* node) {
  // `node` must still be in a folder: `in` is followed here and cleared last. Erasing in place
  // keeps the others in order, and `change` is left alone since the bytes are the same.
  std::vector<Node*>& names = node->in->names;
  names.erase(std::find(names.begin(), names.end(), node));
  node->modified = Now();
  node->in->modified = node->modified;
  node->in = nullptr;
}

MemoryFiles::OpenFile* MemoryFiles::Opened(int fd) const {
  // Descriptor 3 is index 0; a standard stream falls below 0, and an empty slot gives nullptr like
  // an index past the end.
  const int index = fd - kFirstDescriptor;
  if (index < 0 || index >= static_cast<int>(open_.size())) return nullptr;
  return open_[static_cast<size_t>(index)].get();
}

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
    // Only a path made of slashes alone finds no name here; it keeps "." and so ends at the root
    // itself.
    if (end != p) {
      name = p;
      length = static_cast<size_t>(end - p);
    }
    const char* after = end;
    while (*after == '/') ++after;
    // Slashes after a name are skipped first, so in "a/b/" the last name is b, not an empty one.
    const bool last = *after == '\0';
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
      // A missing last name is no error: `node` is null, while `folder` and `name` tell a caller
      // where to create it. A missing name earlier in the path is ENOENT.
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
