// The object store: a text file, "objects" in the working directory unless
// objedit is given another, that holds the wall, floor and player pictures,
// 576 lines of one integer each.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "files/failure.h"

#include "store/object_image.h"
#include "store/store_history.h"
#include "store/store_reader.h"
#include "store/store_writer.h"

constexpr const char* kStoreName = "objects";
constexpr int kStoreIntegers = kKindCount * kImageCells;  // 576

// The three pictures of a store, indexed by ObjectKind.
using StorePictures = std::array<ObjectImage, kKindCount>;

// Reads the next 192 integers into the picture, element 0 first. A cell
// whose extraction fails keeps what it held.
void ReadImage(StoreReader& in, ObjectImage& image);

// Reads the three pictures from the start of the reader's text, as far as
// it holds them; unread cells are 0. Returns how many integers were read.
int ReadStorePictures(StoreReader& in, StorePictures* pictures);

// Appends the picture's 192 cells, one line each.
void WriteImage(StoreWriter& out, const ObjectImage& image);

// The exact text of a store holding these pictures.
std::string StoreText(const StorePictures& pictures);

// The editor's start-up load: an all-0 picture, then `count` pictures read
// one over the other, so that 1, 2 and 3 leave the wall, floor and player.
// Opens the store read-only and never creates it.
void LoadImage(int count, ObjectImage& image, const std::string& store = kStoreName);

// The store as the open dialog holds it: open (for reading and writing, or
// for reading only) until Close or destruction.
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
// it empty (0664 less the umask) when missing, or for reading only when
// that is refused, and fills the three pictures as far as it holds them;
// unread cells are 0.
OpenStore ReadStore(ObjectImage& wall, ObjectImage& floor, ObjectImage& player,
                    const std::string& store = kStoreName);

// How long a save waits for another save of the same store to end.
constexpr std::chrono::milliseconds kLockWait{10000};

// How a save runs.
struct SaveSettings {
  // Called with the store's path when the save starts waiting for another
  // save of the same store.
  std::function<void(const std::string& store)> waiting;
  // How long to wait for another save of the same store.
  std::chrono::milliseconds lock_wait = kLockWait;
  // Asked while the save waits for another one: true gives the wait up at
  // once (Step::kWaitStopped), as when the program is asked to stop.
  std::function<bool()> stop_waiting;
  // Why the replaced store is kept in the history.
  HistoryReason reason = HistoryReason::kBeforeSave;
  // The store whose history keeps the replaced one, when the file saved
  // only stands for it (git's temporary copy of a store it merges); empty
  // for the file saved.
  std::string history_of;
};

// What a save did.
struct SaveReport {
  std::string store;               // the store's path as given
  std::optional<Failure> failure;  // why it was not saved; none when saved
  // The saved store dropped the old one's text from this line on (it is in
  // the history); 0 when nothing was dropped.
  int dropped_line = 0;
  // The history entry that keeps the store this save replaced; "" when
  // none was kept (a missing or empty store, the same bytes, a failure).
  std::string old_entry;
  // Why the old store was not kept in its history: after a save, a
  // warning; for a save refused with Step::kUnkeptText, the cause.
  std::optional<Failure> history_failure;
  // After a failed RewriteStore: the history entry that keeps the picture,
  // or why it could not be kept.
  std::string picture_entry;
  std::optional<Failure> picture_failure;
  // picture_entry holds the three pictures of a SaveAllPicturesAt
  bool kept_all = false;

  bool saved() const { return !failure; }
};

// The save: puts `edited` in the place of `kind`, keeps the two other
// pictures, and replaces the store so that it is at every instant either
// the complete old one or the complete new one. The old store is kept in
// the history first. On failure the store is left as it was and the
// picture is kept in the history where it can be.
SaveReport RewriteStore(ObjectKind kind, const ObjectImage& edited,
                        const SaveSettings& settings = {},
                        const std::string& store = kStoreName);

// Keeps a picture that is not saved in the store's history, as meant for
// `kind` or, with -1, for no kind yet; *entry (if given) is the entry's name.
bool KeepPicture(const std::string& path, int kind, const ObjectImage& picture, Failure* failure,
                 std::string* entry = nullptr);

// Keeps `text`, a whole store, in the history of the store at `path` for
// `reason`; *entry (if given) is the entry that holds it.
bool KeepStoreText(const std::string& path, HistoryReason reason, const std::string& text,
                   Failure* failure, std::string* entry = nullptr);

// ---- the same on a store at any path, for objtool ----

// Reads the three pictures of the store at `path` without creating it;
// unread cells are 0 and *integers (if given) is how many were read.
// False when the store cannot be opened or read, or is not a regular file.
bool ReadStoreAt(const std::string& path, StorePictures* pictures, int* integers,
                 Failure* failure);

// RewriteStore on the store at `path`.
SaveReport RewriteStoreAt(const std::string& path, ObjectKind kind, const ObjectImage& edited,
                          const SaveSettings& settings = {});

// RewriteStoreAt, but nothing more is kept when it fails: for a picture
// that is in the history already.
SaveReport PutPictureAt(const std::string& path, ObjectKind kind, const ObjectImage& picture,
                        const SaveSettings& settings = {});

// Replaces all three pictures of the store at `path`, as safely as
// RewriteStore does; nothing more is kept when it fails.
SaveReport SaveStoreAt(const std::string& path, const StorePictures& pictures,
                       const SaveSettings& settings = {});

// SaveStoreAt, but when it fails the three pictures are kept in the
// history as one store, as RewriteStoreAt keeps its picture.
SaveReport SaveAllPicturesAt(const std::string& path, const StorePictures& pictures,
                             const SaveSettings& settings = {});

// Replaces the store at `path` with exactly `text`, as safely as
// RewriteStore does.
SaveReport ReplaceStoreAt(const std::string& path, const std::string& text,
                          const SaveSettings& settings = {});
// The same with the content of the open regular file `fd`, read a piece
// at a time, so that a store of any size takes little memory.
SaveReport ReplaceStoreFrom(const std::string& path, int fd, const SaveSettings& settings = {});
