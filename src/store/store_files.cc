// The reading opens of the store: the editor's load, the open dialog's
// read, and a read of a store at any path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/store.h"

namespace {

// Opens `path` with `flags`, never blocking on a FIFO, and keeps it only
// when it is a regular file; otherwise returns -1 with errno set.
int OpenRegular(const char* path, int flags, mode_t mode = 0) {
  int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  int refused = 0;
  if (fstat(fd, &st) != 0) {
    refused = errno;
  } else if (!S_ISREG(st.st_mode)) {
    refused = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (refused == 0) return fd;
  close(fd);
  errno = refused;
  return -1;
}

}  // namespace

void LoadImage(int count, ObjectImage& image, const std::string& store) {
  image.fill(0);
  int fd = OpenRegular(store.c_str(), O_RDONLY);
  if (fd < 0) return;  // a missing or unreadable store gives the all-0 picture
  StoreReader in(fd);
  for (int pass = 0; pass < count; ++pass) ReadImage(in, image);
  close(fd);
}

OpenStore& OpenStore::operator=(OpenStore&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void OpenStore::Close() {
  if (fd_ >= 0) close(fd_);  // nothing was written through it
  fd_ = -1;
}

OpenStore ReadStore(ObjectImage& wall, ObjectImage& floor, ObjectImage& player,
                    const std::string& store) {
  wall.fill(0);
  floor.fill(0);
  player.fill(0);
  int fd = OpenRegular(store.c_str(), O_RDWR | O_CREAT, 0664);
  // a store the user may only read still shows its pictures
  if (fd < 0) fd = OpenRegular(store.c_str(), O_RDONLY);
  if (fd < 0) return OpenStore();
  StoreReader in(fd);
  ReadImage(in, wall);
  ReadImage(in, floor);
  ReadImage(in, player);
  return OpenStore(fd);
}

bool ReadStoreAt(const std::string& path, StorePictures* pictures, int* integers,
                 Failure* failure) {
  for (ObjectImage& image : *pictures) image.fill(0);
  if (integers) *integers = 0;
  int fd = OpenRegular(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *failure = errno == EISDIR   ? MakeFailure(Step::kIsDirectory, path)
               : errno == EINVAL ? MakeFailure(Step::kNotRegular, path)
                                 : MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  StoreReader in(fd);
  const int read = ReadStorePictures(in, pictures);
  close(fd);
  if (integers) *integers = read;
  if (in.read_error() != 0) {
    *failure = MakeFailure(Step::kRead, path, in.read_error());
    return false;
  }
  return true;
}
