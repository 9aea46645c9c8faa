// Checks the text of a store against the way the editor reads and writes
// it, line by line, for `objtool check`.
#pragma once

#include <string>
#include <vector>

// One problem on one line of the store, counting lines from 1.
struct StoreProblem {
  int line;
  std::string what;
};

struct StoreCheck {
  // Every problem found, in line order.
  std::vector<StoreProblem> problems;
  // True when the text is byte for byte what the editor writes for the
  // pictures it reads from it, and every cell is a colour 0 to 15.
  bool clean = false;
};

StoreCheck CheckStoreText(const std::string& text);
