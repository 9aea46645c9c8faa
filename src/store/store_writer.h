// Builds the store's exact text: one decimal integer per line, each line
// ending in a newline, no leading zeros, a minus sign for negative values.
#pragma once

#include <cstdint>
#include <string>

class StoreWriter {
 public:
  void Line(int32_t value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
