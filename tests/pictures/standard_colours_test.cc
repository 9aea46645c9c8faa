// show in the 16 standard ANSI colours where the terminal does not say it
// draws 24-bit colour.
#include "pictures/standard_colours.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "objtool/tool_fixtures.h"
#include "pictures/picture_text.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace {

// Checks the fallback to 16 colours from its parts up to the whole tool. TerminalHasTrueColour
// judges a COLORTERM value, and StandardColourPair turns two stacked cells into an escape and a
// glyph. The last test runs show under chosen environments and compares its output with
// ShowPictures, whose fourth argument selects 24-bit colour.
const std::string kUpper = "\xE2\x96\x80";
const std::string kLower = "\xE2\x96\x84";
const std::string kFull = "\xE2\x96\x88";

TEST(StandardColours, TrueColourOnlyWhereColortermSaysSo) {
  EXPECT_TRUE(TerminalHasTrueColour("truecolor"));
  EXPECT_TRUE(TerminalHasTrueColour("24bit"));
  // A null pointer is how getenv reports a variable that is not set.
  EXPECT_FALSE(TerminalHasTrueColour(nullptr));
  EXPECT_FALSE(TerminalHasTrueColour(""));
  EXPECT_FALSE(TerminalHasTrueColour("yes"));
}

// Palette and ANSI numbers swap the red and blue bits: palette 4 is ANSI 1, and 6 (binary 110)
// becomes 3 (011). Adding 8 makes a colour light, which moves the foreground from 30 to 90 and the
// background from 40 to 100, so 14 gives 93.
TEST(StandardColours, PaletteOrderMappedToAnsisAndDarkBackgrounds) {
  struct Case {
    int top;
    int bottom;
    std::string escape;
    // The glyph decides which cell is the foreground. A light cell below a dark one takes the
    // lower block, so the dark one can stay behind; two equal light cells take the full block over
    // black. Only two different light colours need a background of 100 or more.
    std::string glyph;
  } cases[] = {
      {4, 1, "\x1b[31;44m", kUpper},     // red over blue: ANSI 1 and 4
      {6, 7, "\x1b[33;47m", kUpper},     // brown over grey
      {3, 5, "\x1b[36;45m", kUpper},     // cyan over magenta
      {14, 0, "\x1b[93;40m", kUpper},    // yellow over black
      {0, 15, "\x1b[97;40m", kLower},    // black over white: the dark one behind
      {9, 9, "\x1b[94;40m", kFull},      // light blue all through
      {12, 10, "\x1b[91;102m", kUpper},  // two light colours: a light background
      {8, 2, "\x1b[90;42m", kUpper},     // dark grey is ANSI's light black
      {2, 8, "\x1b[90;42m", kLower},
      {13, 11, "\x1b[95;106m", kUpper},
  };
  for (const Case& c : cases) {
    const CellPair pair = StandardColourPair(c.top, c.bottom);
    EXPECT_EQ(pair.escape, c.escape) << c.top << " over " << c.bottom;
    EXPECT_EQ(pair.glyph, c.glyph) << c.top << " over " << c.bottom;
  }
}

// Every SGR parameter in `text`.
std::set<int> Parameters(const std::string& text) {
  std::set<int> found;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), sgr); it != std::sregex_iterator();
       ++it) {
    std::string list = (*it)[1];
    // For "31;44" this takes 31 up to the semicolon at 2, then 44 from 3 to the end at 5, and
    // stops at 6. An empty parameter would make stoi throw and so fail the test.
    for (size_t at = 0; at <= list.size();) {
      const size_t end = std::min(list.find(';', at), list.size());
      found.insert(std::stoi(list.substr(at, end - at)));
      at = end + 1;
    }
  }
  return found;
}

TEST(StandardColours, ShowOnTheLinuxConsoleAndOnTrueColourTerminals) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  const std::vector<std::string> show = {"show", "--color=always"};

  // The -u pair removes any COLORTERM inherited from the shell running the tests, which would
  // otherwise decide the result.
  const ToolRun linux_console = RunToolWithEnv({"-u", "COLORTERM", "TERM=linux"}, show, folder.path());
  ASSERT_EQ(linux_console.exit_code, 0) << linux_console.err;
  EXPECT_EQ(linux_console.out, ShowPictures(PalettePictures(), -1, false, false));
  std::set<int> allowed = {0};
  // 38 and 48, which introduce 24-bit colours, fall outside these ranges, so a stray one is caught
  // below.
  for (int n = 0; n < 8; ++n) allowed.insert({30 + n, 40 + n, 90 + n, 100 + n});
  const std::set<int> used = Parameters(linux_console.out);
  for (int parameter : used) EXPECT_EQ(allowed.count(parameter), 1u) << parameter;
  for (int n = 0; n < 8; ++n) {
    // Each count is 0 or 1, so the sum is 2 only if both the dark and the light form occur as
    // foreground.
    EXPECT_EQ(used.count(30 + n) + used.count(90 + n), 2u) << "colour " << n << ", dark and light";
  }

  for (const char* colorterm : {"COLORTERM=truecolor", "COLORTERM=24bit"}) {
    const ToolRun truecolour = RunToolWithEnv({colorterm, "TERM=linux"}, show, folder.path());
    ASSERT_EQ(truecolour.exit_code, 0) << truecolour.err;
    EXPECT_EQ(truecolour.out, ShowPictures(PalettePictures(), -1, false, true));
    // Comparing with ShowPictures alone would still pass if both sides fell back to standard
    // colours.
    EXPECT_NE(truecolour.out.find("\x1b[38;2;"), std::string::npos);
  }

  // no colour: the same digits whatever the terminal
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"-u", "COLORTERM", "TERM=linux"}, {"COLORTERM=truecolor"}}) {
    const ToolRun plain = RunToolWithEnv(env, {"show", "--plain"}, folder.path());
    EXPECT_EQ(plain.out, ShowPictures(PalettePictures(), -1, true));
    const ToolRun no_color = RunToolWithEnv({"NO_COLOR=1"}, {"show"}, folder.path());
    EXPECT_EQ(no_color.out, ShowPictures(PalettePictures(), -1, true));
  }
}

}  // namespace
