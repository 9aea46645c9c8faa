// Breaking the message box's text into lines that fit, measured here at
// 10 pixels a character.
#include "sdl/text_wrap.h"

#include <gtest/gtest.h>

namespace {

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx), so "é", two bytes long,
// measures 10 and not 20.
int TenEach(const std::string& line) {
  int characters = 0;
  for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 10 * characters;
}

TEST(TextWrap, LinesFitTheWidth) {
  // The width is inclusive: 11 characters measure 110 and stay whole at 110. A word too long for a
  // line starts a fresh one and is cut there, here into 10, 10 and 3 characters. A width below one
  // character still puts one on each line.
  const struct {
    const char* what;
    const char* text;
    int width;
    const char* wrapped;
  } cases[] = {
      {"fits as it is", "objedit: saved", 200, "objedit: saved"},
      {"exactly the width", "abcde fghij", 110, "abcde fghij"},
      {"broken at spaces, which go", "could not save the picture", 100,
       "could not\nsave the\npicture"},
      {"a word wider than a line, between characters", "restore /very/long/path/objects", 100,
       "restore\n/very/long\n/path/obje\ncts"},
      {"UTF-8 characters kept whole", "\u00e9\u00e9\u00e9\u00e9", 20, "\u00e9\u00e9\n\u00e9\u00e9"},
      {"its own lines stay, each wrapped", "one two three\nfour", 70, "one two\nthree\nfour"},
      {"narrower than one character: one a line", "abc", 5, "a\nb\nc"},
      {"empty", "", 100, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wrapped = WrapText(c.text, c.width, TenEach);
    EXPECT_EQ(wrapped, c.wrapped);
  }
}

}  // namespace
