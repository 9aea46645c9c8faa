#include "store/store_check.h"

#include <charconv>
#include <cstdio>

#include "files/byte_source.h"
#include "store/object_image.h"
#include "store/store.h"
#include "store/store_reader.h"

std::string QuoteStoreWord(const std::string& start, uint64_t length) {
  std::string quoted = "\"";
  for (size_t i = 0; i < start.size() && i < kShownWordBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(start[i]);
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
  if (length > kShownWordBytes) quoted += "...";
  return quoted + "\"";
}

namespace {

// A word of the file as far as it is kept: its first bytes and its length.
struct Word {
  std::string start;
  uint64_t length = 0;
};

std::string Quote(const Word& word) { return QuoteStoreWord(word.start, word.length); }

// A number's text, which holds only a sign and digits, cut short.
std::string Shortened(const Word& word) {
  if (word.length <= kShownWordBytes) return word.start;
  return word.start.substr(0, kShownWordBytes) + "...";
}

std::string Decimal(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// Why a number's text is not what the editor writes for its value, or
// "" when it is.
std::string NotAsWritten(const Word& word, int32_t value) {
  const char first = word.start[0];
  const size_t sign = first == '-' || first == '+' ? 1 : 0;
  std::string why;
  auto reason = [&](const char* what) { why += (why.empty() ? "" : " and ") + std::string(what); };
  if (first == '+') reason("a plus sign");
  if (first == '-' && value == 0) reason("a minus sign on 0");
  if (word.length - sign > 1 && word.start[sign] == '0') reason("leading zeros");
  if (why.empty()) return "";
  return Shortened(word) + ": " + why + "; the editor writes " + Decimal(value);
}

// The problems found: the first kShownProblems kept, all counted.
class Problems {
 public:
  explicit Problems(StoreCheck* check) : check_(check) {}
  void Add(int64_t line, const std::string& what) {
    ++check_->problem_count;
    if (check_->problems.size() < kShownProblems) check_->problems.push_back({line, what});
  }
  bool full() const { return check_->problems.size() >= kShownProblems; }

 private:
  StoreCheck* check_;
};

// One line of a source: Peek gives -1 at its newline, and what is skipped
// is noted: the line's length, its first and last two bytes, and the word
// being read.
template <typename Source>
class LineSource {
 public:
  explicit LineSource(Source& source) : source_(source) {}
  int Peek() {
    const int c = source_.Peek();
    return c == '\n' ? -1 : c;
  }
  void Skip() {
    const int c = source_.Peek();
    if (length_ == 0) first_ = c;
    if (length_ < 3) start_ += static_cast<char>(c);
    before_last_ = last_;
    last_ = c;
    ++length_;
    if (word_) {
      if (word_->start.size() < kShownWordBytes + 1) word_->start += static_cast<char>(c);
      ++word_->length;
    }
    source_.Skip();
  }
  // Notes the bytes skipped from here on in *word, until StopWord.
  void StartWord(Word* word) { word_ = word; }
  void StopWord() { word_ = nullptr; }

  uint64_t length() const { return length_; }
  int first() const { return first_; }
  int last() const { return last_; }
  int before_last() const { return before_last_; }
  // The first three bytes.
  const std::string& start() const { return start_; }

 private:
  Source& source_;
  uint64_t length_ = 0;
  int first_ = -1;
  int last_ = -1;
  int before_last_ = -1;
  std::string start_;
  Word* word_ = nullptr;
};

// Whether a line is one the editor writes for a colour: 0 to 15.
bool ColourLine(const std::string& start, uint64_t length) {
  if (length == 1) return start[0] >= '0' && start[0] <= '9';
  return length == 2 && start[0] == '1' && start[1] >= '0' && start[1] <= '5';
}

template <typename Source>
class Checker {
 public:
  Checker(Source& source, StoreCheck* check) : source_(source), check_(check), problems_(check) {}

  void Run() {
    while (source_.Peek() >= 0 && !beyond_) Line();
    if (!beyond_) {
      if (bytes_ > 0 && !ends_with_newline_) {
        problems_.Add(line_number_, "no newline at the end of the file");
      }
      if (!stopped_ && read_ < kStoreIntegers) {
        problems_.Add(line_number_ > 0 ? line_number_ : 1,
                      "the file ends after " + std::to_string(read_) + " of the " + kTotal +
                          " values");
      }
    }
    check_->clean = all_colour_lines_ && line_number_ == kStoreIntegers && ends_with_newline_ &&
                    !beyond_;
    // every way the text can differ has a line above; this keeps the verdict
    // and the listing from ever disagreeing
    if (!check_->clean && check_->problem_count == 0) {
      problems_.Add(1, "differs from what the editor writes");
    }
  }

 private:
  // One line, from its first byte to its newline or the end of the file.
  void Line() {
    ++line_number_;
    if (read_ == kStoreIntegers) {
      problems_.Add(line_number_, "more lines after the " + kTotal +
                                      "th value; the editor never reads them and the next save "
                                      "drops them");
      beyond_ = true;
      return;
    }
    LineSource<Source> line(source_);
    // the problems of the line's items, shown after those of its shape
    std::vector<std::string> item_problems;
    uint64_t items_not_kept = 0;
    auto add = [&](const std::string& what) {
      if (item_problems.size() < kShownProblems) {
        item_problems.push_back(what);
      } else {
        ++items_not_kept;
      }
    };

    uint64_t items = 0;
    uint64_t numbers = 0;
    bool lexing = true;      // the reader still finds items on this line
    bool checking = true;    // and they are still looked at
    bool last_value = false;  // the 576th value was the line's last item
    for (;;) {
      while (IsStoreSpace(line.Peek())) line.Skip();
      if (line.Peek() < 0) break;
      if (!lexing) {
        line.Skip();
        continue;
      }
      ++items;
      if (last_value && checking) {
        add("more text after the " + kTotal +
            "th value; the editor never reads it and the next save drops it");
        beyond_ = true;
        checking = false;
      }
      Word word;
      line.StartWord(&word);
      int32_t value = 0;
      const StoreInteger kind = ParseStoreInteger(line, &value);
      if (kind == StoreInteger::kNotNumber) {
        while (line.Peek() >= 0 && !IsStoreSpace(line.Peek())) line.Skip();
      }
      line.StopWord();
      if (kind != StoreInteger::kNumber) {
        lexing = false;  // the reader's line ends at the first such item
        if (!checking) continue;
        const std::string what = kind == StoreInteger::kTooLarge
                                     ? Shortened(word) + " is too large for a cell"
                                     : Quote(word) + " is not a number";
        if (stopped_) {
          add(what);
        } else {
          stopped_ = true;
          add(what + "; the editor stops reading here");
          add("only " + std::to_string(read_) + " of the " + kTotal + " values are read");
        }
        continue;
      }
      ++numbers;
      if (!checking) continue;
      const std::string not_as_written = NotAsWritten(word, value);
      if (!not_as_written.empty()) add(not_as_written);
      if (!IsPaletteColour(value)) add("value " + Decimal(value) + " is outside 0 to 15");
      if (!stopped_ && ++read_ == kStoreIntegers) last_value = true;
    }

    // the line's shape, from what was skipped
    const bool cr = line.last() == '\r';
    const uint64_t length = line.length() - (cr ? 1 : 0);
    const int back = cr ? line.before_last() : line.last();
    if (cr) problems_.Add(line_number_, "CR LF line end; the editor ends lines with LF only");
    if (length == 0) {
      problems_.Add(line_number_, "empty line");
    } else if (items == 0) {
      problems_.Add(line_number_, "white space only");
    } else {
      if (IsStoreSpace(line.first()) || IsStoreSpace(back)) {
        problems_.Add(line_number_, "extra white space around the number");
      }
      if (numbers > 1) {
        problems_.Add(line_number_, std::to_string(numbers) +
                                        " numbers on one line; the editor writes one per line");
      }
    }
    for (const std::string& what : item_problems) problems_.Add(line_number_, what);
    check_->problem_count += items_not_kept;
    if (cr || !ColourLine(line.start(), line.length())) all_colour_lines_ = false;

    bytes_ += line.length();
    ends_with_newline_ = source_.Peek() == '\n';
    if (ends_with_newline_) {
      source_.Skip();
      ++bytes_;
    }
  }

  const std::string kTotal = std::to_string(kStoreIntegers);
  Source& source_;
  StoreCheck* check_;
  Problems problems_;
  int64_t line_number_ = 0;
  uint64_t bytes_ = 0;
  bool ends_with_newline_ = false;
  bool all_colour_lines_ = true;
  int read_ = 0;          // values the editor reads
  bool stopped_ = false;  // its reading failed on text before the last value
  bool beyond_ = false;   // text after the last value was found
};

}  // namespace

StoreCheck CheckStoreText(const std::string& text) {
  ByteSource source(text.data(), text.size());
  return CheckStoreFile(source);
}

StoreCheck CheckStoreFile(ByteSource& in) {
  StoreCheck check;
  Checker<ByteSource>(in, &check).Run();
  return check;
}
