/*
 * Checks the UTF-8 decoder on one character at a time, valid or malformed, and the whole-text
 * check on those strings and on longer ones.
 */
#include "files/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* what;
  std::string text;
  // For a refused text this is its first byte: the cut short E2 82 gives 0xE2 with length 0.
  uint32_t code;  // what the first character decodes to
  int length;     // 0: no valid character begins there
};

TEST(Utf8, FirstCharacterDecodedOrRefused) {
  const Utf8Case cases[] = {
      {"ASCII", "#", '#', 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"a stray continuation byte", "\x80", 0x80, 0},
      {"cut short", "\xE2\x82", 0xE2, 0},
      {"a continuation missing", "\xE2\x28\xA1", 0xE2, 0},
      {"overlong (C0 lead)", "\xC0\xAF", 0xC0, 0},
      {"overlong in three bytes", "\xE0\x80\xAF", 0xE0, 0},
      {"a surrogate", "\xED\xA0\x80", 0xED, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0xF4, 0},
      {"a lead no character has", "\xFF", 0xFF, 0},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value no case expects, so the decoder must set it even when it refuses.
    int length = -1;
    EXPECT_EQ(DecodeUtf8(c.text, 0, &length), c.code);
    EXPECT_EQ(length, c.length);
    // No case holds more than one character, so the text is valid exactly when that character
    // takes all its bytes.
    EXPECT_EQ(IsUtf8(c.text), c.length == static_cast<int>(c.text.size()));
  }
}

TEST(Utf8, WholeTextsChecked) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("sheet \xC3\xA9t\xC3\xA9.png"));
  EXPECT_FALSE(IsUtf8("sheet\xC3.png"));      // a lead followed by ASCII
  EXPECT_FALSE(IsUtf8(std::string("a\xE2\x82", 3)));  // cut short at the end
}

}  // namespace
