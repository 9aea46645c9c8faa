#include "tools/store_check.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "store/object_image.h"
#include "store/store.h"
#include "store/store_reader.h"

namespace {

// What the reader meets on a line, from left to right.
struct Item {
  StoreInteger kind;
  size_t start;
  size_t end;
  int32_t value;
};

size_t WordEnd(const std::string& line, size_t from) {
  while (from < line.size() && !IsStoreSpace(line[from])) ++from;
  return from;
}

// Splits a line the way the reader extracts from it, by the same rules:
// integers, up to the first text that is not one, which ends the line's
// items. A newline never occurs inside a line.
std::vector<Item> LexLine(const std::string& line) {
  struct Source {
    const std::string& line;
    size_t i;
    int Peek() const { return i < line.size() ? static_cast<unsigned char>(line[i]) : -1; }
    void Skip() { ++i; }
  } source{line, 0};
  std::vector<Item> items;
  for (;;) {
    // the white space the reader skips, to find where an item starts
    while (IsStoreSpace(source.Peek())) source.Skip();
    if (source.Peek() < 0) break;
    const size_t start = source.i;
    int32_t value = 0;
    const StoreInteger kind = ParseStoreInteger(source, &value);
    if (kind == StoreInteger::kNotNumber) {
      items.push_back({kind, start, WordEnd(line, start), 0});
      break;
    }
    items.push_back({kind, start, source.i, value});
    if (kind == StoreInteger::kTooLarge) break;
  }
  return items;
}

// A piece of the file as it can be shown on one line: quoted, cut short,
// bytes that do not print as \xNN.
std::string Quote(const std::string& text) {
  constexpr size_t kShown = 24;
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      quoted += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    }
  }
  if (text.size() > kShown) quoted += "...";
  return quoted + "\"";
}

std::string Decimal(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// Why a number's text is not what the editor writes for its value, or
// "" when it is.
std::string NotAsWritten(const std::string& text, int32_t value) {
  if (text == Decimal(value)) return "";
  const size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  std::vector<std::string> reasons;
  if (text[0] == '+') reasons.push_back("a plus sign");
  if (text[0] == '-' && value == 0) reasons.push_back("a minus sign on 0");
  if (text.size() - digits > 1 && text[digits] == '0') reasons.push_back("leading zeros");
  std::string why;
  for (size_t i = 0; i < reasons.size(); ++i) why += (i ? " and " : "") + reasons[i];
  return text + ": " + why + "; the editor writes " + Decimal(value);
}

// The verdict by the store's own reader and writer.
bool WrittenByEditor(const std::string& text) {
  StoreReader in(text.data(), text.size());
  StorePictures pictures{};
  for (ObjectImage& image : pictures) ReadImage(in, image);
  for (const ObjectImage& image : pictures) {
    if (!std::all_of(image.begin(), image.end(), IsPaletteColour)) return false;
  }
  return text == StoreText(pictures);
}

}  // namespace

StoreCheck CheckStoreText(const std::string& text) {
  StoreCheck check;
  std::vector<StoreProblem>& problems = check.problems;
  const std::string kTotal = std::to_string(kStoreIntegers);

  int read = 0;          // values the editor reads
  bool stopped = false;  // its reading failed on text before the last value
  bool beyond = false;   // text after the last value was found
  int line_number = 0;
  size_t position = 0;
  while (position < text.size() && !beyond) {
    ++line_number;
    const size_t newline = text.find('\n', position);
    const size_t line_end = newline == std::string::npos ? text.size() : newline;
    std::string line = text.substr(position, line_end - position);
    position = newline == std::string::npos ? text.size() : newline + 1;
    auto add = [&](const std::string& what) { problems.push_back({line_number, what}); };

    if (read == kStoreIntegers) {
      add("more lines after the " + kTotal +
          "th value; the editor never reads them and the next save drops them");
      beyond = true;
      break;
    }

    // the line's shape
    if (!line.empty() && line.back() == '\r') {
      add("CR LF line end; the editor ends lines with LF only");
      line.pop_back();
    }
    const std::vector<Item> items = LexLine(line);
    if (line.empty()) {
      add("empty line");
    } else if (items.empty()) {
      add("white space only");
    } else {
      if (IsStoreSpace(line.front()) || IsStoreSpace(line.back())) {
        add("extra white space around the number");
      }
      const auto numbers =
          std::count_if(items.begin(), items.end(),
                        [](const Item& item) { return item.kind == StoreInteger::kNumber; });
      if (numbers > 1) {
        add(std::to_string(numbers) + " numbers on one line; the editor writes one per line");
      }
    }

    // what the editor reads from it
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      const std::string word = line.substr(item.start, item.end - item.start);
      if (item.kind != StoreInteger::kNumber) {
        const std::string what = item.kind == StoreInteger::kTooLarge
                                     ? word + " is too large for a cell"
                                     : Quote(word) + " is not a number";
        if (stopped) {
          add(what);
        } else {
          stopped = true;
          add(what + "; the editor stops reading here");
          add("only " + std::to_string(read) + " of the " + kTotal + " values are read");
        }
        break;
      }
      const std::string not_as_written = NotAsWritten(word, item.value);
      if (!not_as_written.empty()) add(not_as_written);
      if (!IsPaletteColour(item.value)) add("value " + Decimal(item.value) + " is outside 0 to 15");
      if (!stopped && ++read == kStoreIntegers && i + 1 < items.size()) {
        add("more text after the " + kTotal +
            "th value; the editor never reads it and the next save drops it");
        beyond = true;
        break;
      }
    }
  }

  if (!beyond) {
    if (!text.empty() && text.back() != '\n') {
      problems.push_back({line_number, "no newline at the end of the file"});
    }
    if (!stopped && read < kStoreIntegers) {
      problems.push_back({std::max(line_number, 1), "the file ends after " + std::to_string(read) +
                                                        " of the " + kTotal + " values"});
    }
  }

  check.clean = WrittenByEditor(text);
  // every way the text can differ has a line above; this keeps the verdict
  // and the listing from ever disagreeing
  if (!check.clean && problems.empty()) {
    problems.push_back({1, "differs from what the editor writes"});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const StoreProblem& a, const StoreProblem& b) { return a.line < b.line; });
  return check;
}
