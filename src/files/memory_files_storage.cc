// What MemoryFiles offers the storage, which copies the files out and in by
// path.
#include "files/memory_files.h"
#include "files/memory_files_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

double MemoryFiles::Stand(const char* path) const {
  const Found found = Find(AT_FDCWD, path);
  if (found.error || !found.node) return -1;
  // Change numbers are counted from 1, so a file's stand can't be mistaken for a folder's 0.
  return found.node->folder ? 0 : static_cast<double>(found.node->change);
}

std::vector<MemoryFiles::Listed> MemoryFiles::ListUnder(const std::string& folder) const {
  std::vector<Listed> listed;
  const Found found = Find(AT_FDCWD, folder.c_str());
  if (found.error || !found.node || !found.node->folder) return listed;
  // the folders still to list, each by its index in `listed` (-1: `folder`)
  std::vector<std::pair<long, const Node*>> folders{{-1, found.node}};
  while (!folders.empty()) {
    // The outer folder is remembered by index because push_back may move the elements of `listed`.
    // For "/a" holding folder b with file c, "/a/b" goes in at index 0, and that index later gives
    // "/a/b/c".
    const auto [index, at] = folders.back();
    folders.pop_back();
    for (const Node* node : at->names) {
      if (node->lender) continue;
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
  // An empty file gives a pointer to an empty vector, not nullptr; a lent file gives nullptr, as
  // its bytes are not in the node.
  if (found.error || !found.node || found.node->folder || found.node->lender) return nullptr;
  return &found.node->bytes;
}

int MemoryFiles::MakeFolders(const std::string& path, mode_t mode) {
  // Cuts the path before each slash and at its end: "/a/b" gives "/a", then "/a/b". Starting at 1
  // passes over the leading slash, which would give an empty part.
  for (size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    const int made = MakeFolderAt(AT_FDCWD, part.c_str(), mode);
    if (made != 0 && made != -EEXIST) return made;
  }
  // -EEXIST was let through above, and what exists may be a regular file, so the end of the path
  // is looked at once more.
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
  // Taking the old name away first makes Open create a new node, so descriptors on the old file
  // keep their bytes.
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
  // Find gives no error for a missing last name, even one written "x/", so the trailing slash is
  // refused here.
  if (error == 0 && found.must_be_folder) error = EISDIR;
  if (error) {
    lender->release(id);
    return -error;
  }
  Node* node = AddNode(found.folder, found.name, false, 0400);
  // From here the node's destructor releases `id`.
  node->lender = lender;
  node->lent_id = id;
  node->lent_size = size;
  return 0;
}
