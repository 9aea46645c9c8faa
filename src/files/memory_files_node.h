// The insides of MemoryFiles that its files share: a file or folder (a
// node of the tree), an open descriptor, and a path looked up.
#pragma once

#include <ctime>
#include <cstring>

#include "files/memory_files.h"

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
    if (lender) lender->release(lent_id);
  }
  off_t size() const { return lender ? lent_size : static_cast<off_t>(bytes.size()); }
  Node* Named(const char* text, size_t length) const {
    for (Node* node : names) {
      if (node->name.size() == length && std::memcmp(node->name.data(), text, length) == 0) return node;
    }
    return nullptr;
  }
};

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
  int error = 0;
  Node* folder = nullptr;
  std::string name;
  Node* node = nullptr;
  bool dots = false;            // the last name is "." or ".."
  bool must_be_folder = false;  // the path ends in "/"
};
