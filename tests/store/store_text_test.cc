// The store's exact text and the reading rules, on texts in memory and in
// files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"

namespace {

// Extracts until the first failure (at most `limit` times).
std::vector<int32_t> ExtractAll(StoreReader& in, int limit = 1000) {
  // The limit is tested before Extract is called, so a run that reaches it makes no further
  // attempt and leaves the reader unfailed.
  std::vector<int32_t> values;
  int32_t value;
  while (static_cast<int>(values.size()) < limit && in.Extract(&value)) values.push_back(value);
  return values;
}

// A file holding `text`, positioned at its start.
int MemoryFile(const std::string& text) {
  // The file lives in memory and has no name on disk to remove afterwards; the caller owns the
  // descriptor and closes it.
  int fd = memfd_create("store-text", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Writing leaves the offset at the end of the text, so without this seek a reader would meet the
  // end of the file at once.
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  return fd;
}

TEST(StoreText, WorkedExample) {
  StorePictures pictures{};
  pictures[0][CellIndex(1, 0)] = 4;
  const std::string text = StoreText(pictures);
  EXPECT_EQ(text.size(), 1152u);
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 576u);
  for (int line = 1; line <= 576; ++line) {
    EXPECT_EQ(lines[line - 1], line == 13 ? "4" : "0") << "line " << line;
  }
}

TEST(StoreText, EachCellOnItsLine) {
  StorePictures pictures;
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int column = 0; column < kImageColumns; ++column) {
      for (int row = 0; row < kImageRows; ++row) {
        // Each value names its own place: rows stay below 20 and column * 20 + row is at most 311,
        // below 1000, so no two cells share a value and a swapped row, column or picture shows up.
        pictures[kind][CellIndex(column, row)] = kind * 1000 + column * 20 + row;
      }
    }
  }
  std::vector<std::string> lines = Lines(StoreText(pictures));
  ASSERT_EQ(lines.size(), 576u);
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int column = 0; column < kImageColumns; ++column) {
      for (int row = 0; row < kImageRows; ++row) {
        // Pictures follow one another, then columns, then rows, and lines count from 1. Kind 2,
        // column 15, row 11 gives 384 + 180 + 11 + 1 = 576, the last line.
        int line = 192 * kind + 12 * column + row + 1;
        EXPECT_EQ(lines[line - 1], std::to_string(kind * 1000 + column * 20 + row))
            << "kind " << kind << " column " << column << " row " << row;
      }
    }
  }
  EXPECT_EQ(lines[192], "1000");  // the floor's first line is 193
  EXPECT_EQ(lines[575], "2311");  // the last is the player's column 15, row 11
}

TEST(StoreText, LineOfEachValue) {
  const struct {
    int32_t value;
    const char* line;
  } cases[] = {
      {0, "0\n"},       {7, "7\n"},          {15, "15\n"},
      {-1, "-1\n"},     {100, "100\n"},      {INT32_MAX, "2147483647\n"},
      {INT32_MIN, "-2147483648\n"},
  };
  // A new writer for each case keeps its text to that one line. INT32_MIN is among them because
  // its magnitude does not fit in an int32_t, so negating it before writing the digits would
  // overflow.
  for (const auto& c : cases) {
    StoreWriter out;
    out.Line(c.value);
    EXPECT_EQ(out.text(), c.line) << c.value;
  }
}

TEST(StoreText, WriteImageWritesCellsInOrder) {
  ObjectImage image;
  // The values run from -50 to 141, so the picture mixes negative numbers, zero and numbers of one
  // to three digits.
  for (int i = 0; i < kImageCells; ++i) image[i] = i - 50;
  StoreWriter out;
  WriteImage(out, image);
  std::string expected;
  for (int i = 0; i < kImageCells; ++i) expected += std::to_string(i - 50) + "\n";
  EXPECT_EQ(out.text(), expected);
}

// What each text reads before the first failed extraction.
TEST(StoreReader, ReadingRules) {
  const struct {
    const char* name;
    // A std::string carries its own length, which the zero byte case needs: its text is 3 bytes
    // long and goes on past the zero. The literals there and in the last case are split so that
    // the digit after the escape is not taken as part of it.
    std::string text;
    std::vector<int32_t> values;
  } cases[] = {
      {"one per line", "3\n14\n0\n", {3, 14, 0}},
      {"spaces, tabs, several on a line, no final newline", "1 2\t3\n  4\t\t5 6", {1, 2, 3, 4, 5, 6}},
      {"every kind of white space", " \t\n\v\f\r9", {9}},
      {"minus sign", "-1\n-15", {-1, -15}},
      {"plus sign", "+7", {7}},
      {"leading zeros", "007 -0009", {7, -9}},
      {"number then letter", "12abc 3", {12}},
      {"number then point", "1.5 2", {1}},
      {"sign ends the number before it", "5-3+2", {5, -3, 2}},
      {"hex is a zero then a letter", "0x10", {0}},
      {"sign alone", "- 5", {}},
      {"two signs", "--5", {}},
      {"largest", "2147483647", {INT32_MAX}},
      {"smallest", "-2147483648", {INT32_MIN}},
      {"one beyond the largest", "4 2147483648 1", {4}},
      {"one beyond the smallest", "-2147483649 1", {}},
      {"far beyond", "99999999999999999999999 1", {}},
      {"empty", "", {}},
      {"only white space", " \n\t", {}},
      {"a zero byte", std::string("1\0" "2", 3), {1}},
      {"a byte above 127", "8\n\xb5" "9", {8}},
  };
  for (const auto& c : cases) {
    // The reader gets a pointer and a length, so the end of the text is set by the size and not by
    // a terminating zero.
    StoreReader in(c.text.data(), c.text.size());
    EXPECT_EQ(ExtractAll(in), c.values) << c.name;
    EXPECT_EQ(in.extracted(), static_cast<int>(c.values.size())) << c.name;
    // Running out of text counts as a failure too. "3\n14\n0\n" gives three values and the fourth
    // attempt fails, so this holds for the well-formed texts as well as the broken ones.
    EXPECT_TRUE(in.failed()) << c.name;
  }
}

TEST(StoreReader, FailedExtractionLeavesValueAndStaysFailed) {
  const std::string text = "5 x 6 7";
  StoreReader in(text.data(), text.size());
  int32_t value = 0;
  ASSERT_TRUE(in.Extract(&value));
  EXPECT_EQ(value, 5);
  // A value that differs from both 5 and 0 shows whether the failed extraction stored anything, be
  // it a zero or the last number read.
  value = 77;
  EXPECT_FALSE(in.Extract(&value));
  EXPECT_EQ(value, 77);
  // the numbers after the failure are never read
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(in.Extract(&value));
    EXPECT_EQ(value, 77);
  }
  // Only successful extractions are counted; the four failed attempts add nothing.
  EXPECT_EQ(in.extracted(), 1);
}

// 3000000000 is above INT32_MAX but has the same number of digits, so counting digits would not
// catch it. The target keeps its 12: it gets neither a wrapped value nor the largest one, which a
// standard stream would store.
TEST(StoreReader, OverflowLeavesValue) {
  const std::string text = "3000000000";
  StoreReader in(text.data(), text.size());
  int32_t value = 12;
  EXPECT_FALSE(in.Extract(&value));
  EXPECT_EQ(value, 12);
}

TEST(StoreReader, FileReadsAsMemoryAcrossBuffers) {
  // long lines, so that numbers straddle the reader's buffer edges
  StorePictures pictures;
  for (int kind = 0; kind < kKindCount; ++kind) {
    // The sign alternates by picture and the values grow to 191000575, which still fits an
    // int32_t, so lines of many lengths meet the buffer edges.
    for (int i = 0; i < kImageCells; ++i) pictures[kind][i] = (kind % 2 ? -1 : 1) * (1000003 * i + kind);
  }
  // The padding puts the first number at offset 4090. "0\n" fills 4090 and 4091, and "1000003\n"
  // then runs from 4092 to 4099, across offset 4096.
  std::string text = std::string(4090, ' ') + StoreText(pictures);
  ASSERT_GT(text.size(), 2u * 4096);
  int fd = MemoryFile(text);
  StoreReader from_file(fd);
  StoreReader from_memory(text.data(), text.size());
  std::vector<int32_t> read = ExtractAll(from_file);
  EXPECT_EQ(read, ExtractAll(from_memory));
  ASSERT_EQ(read.size(), 576u);
  EXPECT_EQ(read[0], 0);
  EXPECT_EQ(read[575], 1000003 * 191 + 2);
  // Reaching the end of the file fails the last extraction but is not a read error, so the error
  // code stays 0.
  EXPECT_EQ(from_file.read_error(), 0);
  close(fd);
}

TEST(StoreReader, ReadErrorEndsTheText) {
  // a descriptor that cannot be read: reading ends at once and says why
  int dir = open("/", O_RDONLY | O_DIRECTORY);
  // A directory can be opened for reading, but read() on it fails with EISDIR, which gives a real
  // read error without any special device.
  StoreReader in(dir);
  int32_t value = 3;
  EXPECT_FALSE(in.Extract(&value));
  EXPECT_EQ(value, 3);
  EXPECT_EQ(in.read_error(), EISDIR);
  close(dir);
}

TEST(ReadImage, ReadsCellsInOrderAndStopsAtFailure) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::to_string(i + 1) + "\n";
  text += "stop\n5\n";
  StoreReader in(text.data(), text.size());
  // -7 is not among the numbers in the text, so a cell that still holds it was not written.
  ObjectImage image = Filled(-7);
  ReadImage(in, image);
  for (int i = 0; i < kImageCells; ++i) EXPECT_EQ(image[i], i < 100 ? i + 1 : -7) << "cell " << i;
  // a second picture from the same reader reads nothing
  ObjectImage next = Filled(-8);
  // The failure belongs to the reader and not to one picture, so the 5 after "stop" is out of
  // reach for the second call too.
  ReadImage(in, next);
  EXPECT_EQ(next, Filled(-8));
}

TEST(ReadImage, ThreePicturesRoundTrip) {
  StorePictures pictures = DistinctPictures();
  // The special values sit in the first cell of the first picture, the last cell of the second and
  // inside the third, so the ends of a picture are tried along with the ends of the number range.
  pictures[0][0] = -1;
  pictures[1][191] = INT32_MIN;
  pictures[2][100] = INT32_MAX;
  const std::string text = StoreText(pictures);
  StoreReader in(text.data(), text.size());
  StorePictures read;
  // One reader serves all three pictures, and each call goes on where the one before stopped.
  // Reading must therefore follow the order in which the pictures were written.
  for (ObjectImage& image : read) {
    image.fill(99);
    ReadImage(in, image);
  }
  EXPECT_EQ(read, pictures);
  EXPECT_EQ(in.extracted(), 576);
  EXPECT_FALSE(in.failed());  // a 577th extraction was never tried
}

}  // namespace
