// Checks the text of a store against the way the editor reads and writes
// it, line by line, for `objtool check`. The text is read as a stream, once,
// in memory that does not grow with its size: only the first problems are
// kept, the others are counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteSource;

// How many problems a check keeps to show.
constexpr size_t kShownProblems = 100;

// One problem on one line of the store, counting lines from 1.
struct StoreProblem {
  int64_t line;
  std::string what;
};

struct StoreCheck {
  // The first kShownProblems problems, in line order.
  std::vector<StoreProblem> problems;
  // Every problem found, those kept and those only counted.
  uint64_t problem_count = 0;
  // True when the text is byte for byte what the editor writes for the
  // pictures it reads from it, and every cell is a colour 0 to 15.
  bool clean = false;
};

StoreCheck CheckStoreText(const std::string& text);

// How much of a word is shown in a problem's line, and kept to show it.
constexpr size_t kShownWordBytes = 24;

// A word of the store as a problem's line shows it: quoted, its first
// kShownWordBytes bytes and "..." when it is longer, bytes that do not
// print as \xNN. `start` holds at least those first bytes, `length` is the
// word's whole length.
std::string QuoteStoreWord(const std::string& start, uint64_t length);
// The same on a file read to its end, or to the first problem that makes
// the editor's reading of the rest pointless (text after the 576th value).
StoreCheck CheckStoreFile(ByteSource& in);
