// The reading opens: the editor's LoadImage, the open dialog's ReadStore
// and ReadStoreAt, each in a fresh working folder.
#include <fcntl.h>
#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/temp_dir.h"

namespace {

// These tests pin down how the store's text of whitespace-separated integers becomes pictures of
// kImageCells cells each. Each test writes a store, or leaves it out, then reads it through
// LoadImage, ReadStore or ReadStoreAt and compares every cell with the distinct pictures. The
// store is named by relative path, so the fixture's temporary folder, made anew for each test,
// keeps one test's store from reaching the next. Images are often prefilled with 9, so an expected
// 0 proves that the reader wrote it.
class StoreLoad : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
  const StorePictures pictures_ = DistinctPictures();
};

// The first `count` integers of the text of `pictures`, one per line.
std::string FirstIntegers(const StorePictures& pictures, int count) {
  std::string text;
  // Integer i is cell i % kImageCells of picture i / kImageCells: with 192 cells, integer 291 is
  // cell 99 of picture 1. The count must not exceed the integers in the three pictures, or the
  // index runs past them.
  for (int i = 0; i < count; ++i) text += std::to_string(pictures[i / kImageCells][i % kImageCells]) + "\n";
  return text;
}

// Whether this process has `path` open.
bool HoldsOpen(const std::string& path) {
  // Looks only at descriptors 0 to 1023; readlink fails on the unused ones, which are skipped. The
  // kernel reports absolute paths, so a relative name would never match.
  for (int fd = 0; fd < 1024; ++fd) {
    char link[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    // readlink adds no terminating null, so the string is built from the returned length.
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == path) return true;
  }
  return false;
}

TEST_F(StoreLoad, CountsOnCompleteStore) {
  WriteFileOrDie(kStoreName, StoreText(pictures_));
  // The pictures are read in turn into the same image, so the last one read wins; a count of 0
  // reads none and leaves zeros.
  const ObjectImage expected[] = {Filled(0), pictures_[0], pictures_[1], pictures_[2]};
  for (int count = 0; count <= 3; ++count) {
    ObjectImage image = Filled(9);
    LoadImage(count, image);
    EXPECT_EQ(image, expected[count]) << "count " << count;
  }
}

TEST_F(StoreLoad, ShortStoreLeavesWallUnderFloor) {
  // 292 integers are the whole first picture (192) and the first 100 cells of the second.
  WriteFileOrDie(kStoreName, FirstIntegers(pictures_, 292));
  ObjectImage image;
  LoadImage(2, image);
  for (int column = 0; column < kImageColumns; ++column) {
    for (int row = 0; row < kImageRows; ++row) {
      // Cells are stored column by column, 12 rows each, so 100 cells fill columns 0 to 7 (96) and
      // rows 0 to 3 of column 8. The rest keep the first picture's values.
      bool from_floor = column < 8 || (column == 8 && row <= 3);
      int cell = CellIndex(column, row);
      EXPECT_EQ(image[cell], pictures_[from_floor ? 1 : 0][cell])
          << "column " << column << " row " << row;
    }
  }
}

TEST_F(StoreLoad, NumberFollowedByLetterEndsReading) {
  std::vector<std::string> lines = Lines(StoreText(pictures_));
  lines[4] = "6x";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteFileOrDie(kStoreName, text);
  // With a count of 3 the reading must stop for good at the letter, not resume with a later
  // picture over the first.
  for (int count : {1, 3}) {
    ObjectImage image;
    LoadImage(count, image);
    for (int i = 0; i < kImageCells; ++i) {
      // The digits before the letter still count: "6x" gives cell 4 the value 6, and everything
      // after it stays 0.
      int32_t expected = i < 4 ? pictures_[0][i] : i == 4 ? 6 : 0;
      EXPECT_EQ(image[i], expected) << "count " << count << " cell " << i;
    }
  }
}

TEST_F(StoreLoad, LooseWhiteSpaceReadsTheSame) {
  // several integers on a line, spaces and tabs, no final newline
  const std::string canonical = StoreText(pictures_);
  std::string loose;
  int n = 0;
  for (const std::string& line : Lines(canonical)) {
    loose += line;
    ++n;
    // The test for 7 comes first, so the 21st integer is followed by a newline and not by a tab.
    loose += n % 7 == 0 ? "\n" : n % 3 == 0 ? "\t " : "  ";
  }
  while (loose.back() == ' ' || loose.back() == '\t' || loose.back() == '\n') loose.pop_back();
  WriteFileOrDie(kStoreName, loose);
  for (int count = 1; count <= 3; ++count) {
    ObjectImage image;
    LoadImage(count, image);
    EXPECT_EQ(image, pictures_[count - 1]) << "count " << count;
  }
  StorePictures read;
  OpenStore store = ReadStore(read[0], read[1], read[2]);
  EXPECT_EQ(read, pictures_);
  store.Close();
  EXPECT_EQ(ReadFileOrDie(kStoreName), loose);  // reading changed nothing
}

TEST_F(StoreLoad, NegativeValueIsRead) {
  StorePictures pictures = pictures_;
  pictures[0][0] = -1;
  // The lowest 32-bit value must still be accepted; one past the highest is refused in the next
  // test.
  pictures[0][1] = -2147483648;
  WriteFileOrDie(kStoreName, StoreText(pictures));
  ObjectImage image;
  LoadImage(1, image);
  EXPECT_EQ(image, pictures[0]);
}

TEST_F(StoreLoad, NumberBeyond32BitsEndsReading) {
  // 2147483648 is one more than a 32-bit signed integer holds. It is dropped whole, and the 5
  // behind it is not read either.
  WriteFileOrDie(kStoreName, "3\n4\n2147483648\n5\n");
  for (int count : {1, 2}) {
    ObjectImage image = Filled(9);
    LoadImage(count, image);
    ObjectImage expected = Filled(0);
    expected[0] = 3;
    expected[1] = 4;
    EXPECT_EQ(image, expected) << "count " << count;
  }
}

TEST_F(StoreLoad, MissingStoreCreatesNothing) {
  ObjectImage image = Filled(9);
  LoadImage(2, image);
  EXPECT_EQ(image, Filled(0));
  EXPECT_FALSE(FileExists(kStoreName));
}

TEST_F(StoreLoad, StoreThatIsNotAFileReadsNothing) {
  // a FIFO must not block the load, a folder must not be read
  for (bool fifo : {true, false}) {
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a blocking
    // open would hang the test.
    ASSERT_EQ(fifo ? mkfifo(kStoreName, 0664) : mkdir(kStoreName, 0775), 0);
    ObjectImage image = Filled(9);
    LoadImage(1, image);
    EXPECT_EQ(image, Filled(0)) << (fifo ? "fifo" : "folder");
    StorePictures read;
    OpenStore store = ReadStore(read[0], read[1], read[2]);
    EXPECT_FALSE(store.is_open());
    EXPECT_EQ(read, StorePictures{}) << (fifo ? "fifo" : "folder");
    ASSERT_EQ(fifo ? unlink(kStoreName) : rmdir(kStoreName), 0);
  }
}

TEST_F(StoreLoad, ReadStoreCreatesEmptyStoreUnderUmask) {
  const struct {
    mode_t umask;
    // The expected modes are 0664 with the umask bits cleared: 027 gives 0640, and 0 still gives
    // no more than 0664.
    mode_t mode;
  } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0664}, {027, 0640}};
  for (const auto& c : cases) {
    mode_t old = umask(c.umask);
    StorePictures read;
    read.fill(Filled(9));
    OpenStore store = ReadStore(read[0], read[1], read[2]);
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test early.
    umask(old);
    EXPECT_TRUE(store.is_open());
    EXPECT_EQ(read, StorePictures{});  // unread cells are 0
    struct stat st;
    ASSERT_EQ(lstat(kStoreName, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask;
    store.Close();
    // The next round needs a missing store, since an existing file would keep its old mode.
    ASSERT_EQ(unlink(kStoreName), 0);
  }
}

TEST_F(StoreLoad, ReadStoreShortStoreLeavesZeros) {
  WriteFileOrDie(kStoreName, FirstIntegers(pictures_, 200));
  StorePictures read;
  read.fill(Filled(9));
  OpenStore store = ReadStore(read[0], read[1], read[2]);
  EXPECT_EQ(read[0], pictures_[0]);
  // 200 integers leave 8 for the second picture after the first 192.
  for (int i = 0; i < kImageCells; ++i) EXPECT_EQ(read[1][i], i < 8 ? pictures_[1][i] : 0) << i;
  EXPECT_EQ(read[2], Filled(0));
}

TEST_F(StoreLoad, ReadStoreKeepsStoreOpenUntilClose) {
  WriteFileOrDie(kStoreName, StoreText(pictures_));
  const std::string path = dir_.File(kStoreName);
  {
    StorePictures read;
    OpenStore store = ReadStore(read[0], read[1], read[2]);
    EXPECT_EQ(read, pictures_);
    EXPECT_TRUE(HoldsOpen(path));
    // Moving hands over the open file: the source reports closed while the descriptor stays open
    // under its new owner.
    OpenStore moved = std::move(store);
    EXPECT_FALSE(store.is_open());
    EXPECT_TRUE(moved.is_open());
    EXPECT_TRUE(HoldsOpen(path));
    moved.Close();
    EXPECT_FALSE(moved.is_open());
    EXPECT_FALSE(HoldsOpen(path));
    // A closed OpenStore can take over a new one. This one is left open on purpose so that the end
    // of the scope has something to close.
    moved = ReadStore(read[0], read[1], read[2]);
    EXPECT_TRUE(HoldsOpen(path));
  }
  EXPECT_FALSE(HoldsOpen(path));  // the destructor closed it
}

TEST_F(StoreLoad, ReadStoreAtCountsIntegers) {
  const struct {
    std::string text;
    int integers;
  } cases[] = {
      {StoreText(pictures_), 576},
      {StoreText(pictures_) + "7\n", 576},
      {FirstIntegers(pictures_, 292), 292},
      {FirstIntegers(pictures_, 10) + "x 3", 10},
      {"", 0},
  };
  for (const auto& c : cases) {
    WriteFileOrDie("copy", c.text);
    StorePictures read;
    read.fill(Filled(9));
    // Starting at -1 shows that a count of 0 was really written for the empty file.
    int integers = -1;
    Failure error;
    EXPECT_TRUE(ReadStoreAt("copy", &read, &integers, &error)) << error;
    EXPECT_EQ(integers, c.integers);
    for (int i = 0; i < kStoreIntegers; ++i) {
      int32_t cell = read[i / kImageCells][i % kImageCells];
      EXPECT_EQ(cell, i < c.integers ? pictures_[i / kImageCells][i % kImageCells] : 0)
          << "integer " << i;
    }
  }
}

TEST_F(StoreLoad, ReadStoreAtRefusals) {
  ASSERT_EQ(mkdir("folder", 0775), 0);
  ASSERT_EQ(mkfifo("fifo", 0664), 0);
  const struct {
    const char* path;
    Step step;
    int error;
  } cases[] = {
      {"missing", Step::kOpen, ENOENT},
      {"folder", Step::kIsDirectory, 0},
      {"fifo", Step::kNotRegular, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    StorePictures read;
    Failure error;
    // The count is optional, so null may be passed for it.
    EXPECT_FALSE(ReadStoreAt(c.path, &read, nullptr, &error));
    EXPECT_EQ(error.step, c.step);
    EXPECT_EQ(error.path, c.path);
    EXPECT_EQ(error.error, c.error);
  }
  // Unlike ReadStore, ReadStoreAt does not create a missing file.
  EXPECT_FALSE(FileExists("missing"));
}

}  // namespace
