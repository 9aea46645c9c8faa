// libFuzzer target for the store's reader. Each input is read as a store,
// from memory and through a file, and compared with the standard stream
// extraction of int32_t, which follows the same rules: the reader must never
// crash, read at most 576 integers, and never read past its first failure.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "store/store.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store reader fuzzer: %s\n", what);
    std::abort();
  }
}

// Reads the three pictures, every cell starting as `start`.
StorePictures ReadPictures(StoreReader& in, int32_t start) {
  StorePictures pictures;
  for (ObjectImage& image : pictures) {
    image.fill(start);
    ReadImage(in, image);
  }
  return pictures;
}

void CheckPictures(const StorePictures& pictures, const std::vector<int32_t>& expected, int32_t start) {
  for (int i = 0; i < kStoreIntegers; ++i) {
    int32_t cell = pictures[i / kImageCells][i % kImageCells];
    if (i < static_cast<int>(expected.size())) {
      Check(cell == expected[i], "a cell differs from the stream's extraction");
    } else {
      Check(cell == start, "a cell after the first failure changed");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // what the standard stream reads, up to 576 integers or its first failure
  std::vector<int32_t> expected;
  std::istringstream stream(text);
  int32_t value;
  while (expected.size() < static_cast<size_t>(kStoreIntegers) && stream >> value) expected.push_back(value);

  for (int32_t start : {0, -123456789}) {
    StoreReader in(text.data(), text.size());
    StorePictures pictures = ReadPictures(in, start);
    Check(in.extracted() == static_cast<int>(expected.size()), "a different number of integers read");
    CheckPictures(pictures, expected, start);
    if (in.extracted() < kStoreIntegers) {
      Check(in.failed(), "reading stopped without a failure");
      Check(!in.Extract(&value), "an extraction after a failure succeeded");
    }
  }

  // the same through a file, whose text the reader takes in pieces
  int fd = memfd_create("store", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create failed");
  Check(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write failed");
  Check(lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
  StoreReader from_file(fd);
  StorePictures pictures = ReadPictures(from_file, 7);
  Check(from_file.extracted() == static_cast<int>(expected.size()), "the file read differently");
  CheckPictures(pictures, expected, 7);
  Check(from_file.read_error() == 0, "a read error on a good file");
  close(fd);
  return 0;
}
