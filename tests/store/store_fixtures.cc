/*
 * Builds the pictures the store tests save, splits text for them to compare, looks for programs on
 * PATH and turns a save's report into a gtest result.
 */
#include "store/store_fixtures.h"

#include <unistd.h>

#include <cstdlib>

ObjectImage Filled(int32_t value) {
  ObjectImage image;
  image.fill(value);
  return image;
}

StorePictures DistinctPictures() {
  StorePictures pictures;
  // The shifts 0, 5 and 11 differ by 5, 6 and 11, none a multiple of 16, so the three pictures
  // never agree: cell 0 holds 0, 5 and 11.
  for (int i = 0; i < kImageCells; ++i) {
    pictures[0][i] = i % 16;
    pictures[1][i] = (i + 5) % 16;
    pictures[2][i] = (i + 11) % 16;
  }
  return pictures;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the newline: "a\n\nb\n" gives "a", "" and "b", with no empty line at the end.
    start = end + 1;
  }
  return lines;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    // After the last folder this is size + 1, which ends the loop.
    start = end + 1;
  }
  return false;
}

::testing::AssertionResult Saved(const SaveReport& report) {
  if (report.saved()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not saved: " << *report.failure;
}
