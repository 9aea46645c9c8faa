/*
 * Turns a store's bytes into a summary of what the editor reads, what stops it, and what is odd in
 * the text. A file is first read whole into memory, so files and in-memory texts share one
 * analysis. That analysis goes over the text once for the pictures and again to word the first
 * failure. The stricter check behind the note runs last, only for a non-empty text with neither a
 * refusal nor an outside value.
 */
#include "store/store_side.h"

#include "files/byte_source.h"
#include "store/store_check.h"
#include "store/store_reader.h"

namespace {

// The word that stopped the reading, as check quotes it.
std::string Word(ByteSource& source) {
  std::string start;
  uint64_t length = 0;
  // Bytes past kShownWordBytes are counted but not kept, so a huge word stays cheap while its full
  // length is known.
  for (int c = source.Peek(); c >= 0 && !IsStoreSpace(c); source.Skip(), c = source.Peek())
    if (++length <= kShownWordBytes) start += static_cast<char>(c);
  return QuoteStoreWord(start, length);
}

// Where and why the editor's reading of the text stops short, "" when it
// reads all 576 values; *outside is the first value outside 0 to 15, ""
// for none.
std::string Refusal(const std::string& text, std::string* outside) {
  outside->clear();
  if (text.empty()) return "";
  ByteSource source(text.data(), text.size());
  const std::string total = std::to_string(kStoreIntegers);
  // A number needs no white space after it: "5.0" gives 5 on one pass, and the next stops at ".0".
  for (int read = 0; read < kStoreIntegers; ++read) {
    while (IsStoreSpace(source.Peek())) source.Skip();
    const int line = source.line();
    if (source.Peek() < 0) {
      return "the file ends after " + std::to_string(read) + " of the " + total + " values";
    }
    int32_t value = 0;
    // Parsing takes a sign or digits before it can fail, so the start is kept: "-x" is quoted from
    // its "-".
    const off_t start = source.offset();
    const StoreInteger kind = ParseStoreInteger(source, &value);
    if (kind == StoreInteger::kNumber) {
      if (outside->empty() && !IsPaletteColour(value)) {
        *outside = "line " + std::to_string(line) + ": value " + std::to_string(value) +
                  " is outside 0 to 15";
      }
      continue;
    }
    // the word from its start, for the line
    ByteSource again(text.data() + start, text.size() - static_cast<size_t>(start));
    const std::string word = Word(again);
    return "line " + std::to_string(line) + ": " + word +
           (kind == StoreInteger::kTooLarge ? " is too large for a cell"
                                            : " is not a number; the editor stops reading here");
  }
  return "";
}

}  // namespace

StoreSide StoreSideOf(std::string text) {
  StoreSide side;
  side.text = std::move(text);
  StoreReader reader(side.text.data(), side.text.size());
  side.integers = ReadStorePictures(reader, &side.pictures);
  side.refusal = Refusal(side.text, &side.outside);
  if (side.refusal.empty() && side.outside.empty() && !side.empty()) {
    const StoreCheck check = CheckStoreText(side.text);
    if (!check.clean && !check.problems.empty()) {
      const StoreProblem& first = check.problems.front();
      side.note = "line " + std::to_string(first.line) + ": " + first.what;
      if (check.problem_count > 1) {
        side.note += " (" + std::to_string(check.problem_count) + " problems; see objtool check)";
      }
    }
  }
  return side;
}

bool ReadStoreSide(const std::string& path, StoreSide* side, Failure* failure) {
  ByteSource in;
  if (!in.Open(path, failure)) return false;
  std::string text;
  for (int c = in.Peek(); c >= 0; c = in.Peek()) {
    text += static_cast<char>(c);
    in.Skip();
  }
  // A failed read ends the loop just as the end of the file does; without this test a half-read
  // store would pass for a short one.
  if (in.read_error() != 0) {
    *failure = MakeFailure(Step::kRead, path, in.read_error());
    return false;
  }
  *side = StoreSideOf(std::move(text));
  return true;
}
