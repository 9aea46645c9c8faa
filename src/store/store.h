// The object store: the text file "objects" in the working directory that
// holds the wall, floor and player pictures, 576 lines of one integer each.
#pragma once

#include <array>
#include <string>

#include "store/object_image.h"
#include "store/store_reader.h"
#include "store/store_writer.h"

constexpr const char* kStoreName = "objects";
constexpr int kStoreIntegers = kKindCount * kImageCells;  // 576

// The three pictures of a store, indexed by ObjectKind.
using StorePictures = std::array<ObjectImage, kKindCount>;

// Reads the next 192 integers into the picture, element 0 first. A cell
// whose extraction fails keeps what it held.
void ReadImage(StoreReader& in, ObjectImage& image);

// Appends the picture's 192 cells, one line each.
void WriteImage(StoreWriter& out, const ObjectImage& image);

// The exact text of a store holding these pictures.
std::string StoreText(const StorePictures& pictures);

// The editor's start-up load: an all-0 picture, then `count` pictures read
// one over the other, so that 1, 2 and 3 leave the wall, floor and player.
// Opens the store read-only and never creates it.
void LoadImage(int count, ObjectImage& image);

// The store as the open dialog holds it: open for reading and writing
// until Close or destruction.
class OpenStore {
 public:
  OpenStore() = default;
  explicit OpenStore(int fd) : fd_(fd) {}
  OpenStore(OpenStore&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenStore& operator=(OpenStore&& other) noexcept;
  OpenStore(const OpenStore&) = delete;
  OpenStore& operator=(const OpenStore&) = delete;
  ~OpenStore() { Close(); }

  bool is_open() const { return fd_ >= 0; }
  void Close();

 private:
  int fd_ = -1;
};

// The open dialog's read: opens the store for reading and writing, creating
// it empty (0664 less the umask) when missing, and fills the three pictures
// as far as it holds them; unread cells are 0.
OpenStore ReadStore(ObjectImage& wall, ObjectImage& floor, ObjectImage& player);

// The save: puts `edited` in the place of `kind`, keeps the two other
// pictures, and replaces the store so that it is at every instant either
// the complete old one or the complete new one. On failure the store is
// left as it was and *error says why.
bool RewriteStore(ObjectKind kind, const ObjectImage& edited, std::string* error);

// ---- the same on a store at any path, for objtool ----

// Reads the three pictures of the store at `path` without creating it;
// unread cells are 0 and *integers (if given) is how many were read.
// False when the store cannot be opened or read, or is not a regular file.
bool ReadStoreAt(const std::string& path, StorePictures* pictures, int* integers,
                 std::string* error);

// RewriteStore on the store at `path`.
bool RewriteStoreAt(const std::string& path, ObjectKind kind, const ObjectImage& edited,
                    std::string* error);

// Replaces all three pictures of the store at `path`, as safely as
// RewriteStore does.
bool SaveStoreAt(const std::string& path, const StorePictures& pictures, std::string* error);
