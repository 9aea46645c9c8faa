// objtool show: the pictures as hex digits and as coloured half blocks.
#include "pictures/picture_text.h"

#include <gtest/gtest.h>

#include <string>

#include "objtool/tool_fixtures.h"

namespace {

// Exact-string checks of the two ways a 16 by 12 picture is printed. The plain form gives one hex
// digit per cell and one line per row. The coloured form packs two rows into each line, so 12 rows
// become 6 lines of half blocks. ShowPictures puts the kind's name above each picture and a blank
// line between pictures, and kind -1 selects all three. The expected strings are assembled from
// the row and block helpers, whose counts must add up to 12 rows or 16 columns.
const std::string kZeroRow = "0000000000000000\n";

std::string ZeroRows(int count) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += kZeroRow;
  return rows;
}

// The worked example as show --plain prints it.
std::string PlainWorkedExample() {
  return "wall\n0400000000000000\n" + ZeroRows(11) + "\nfloor\n" + ZeroRows(12) + "\nplayer\n" +
         ZeroRows(12);
}

TEST(PlainPicture, WorkedExample) {
  EXPECT_EQ(ShowPictures(WorkedExample(), -1, true), PlainWorkedExample());
}

TEST(PlainPicture, HexDigitsAndQuestionMarksInPlace) {
  ObjectImage image{};
  for (int value = 0; value < 16; ++value) image[CellIndex(value, 2)] = value;
  // 16 and -1 are the nearest values outside 0 to 15. 255 would need two hex digits, so a single
  // question mark keeps the columns aligned.
  image[CellIndex(0, 11)] = 16;
  image[CellIndex(15, 11)] = -1;
  image[CellIndex(7, 5)] = 255;
  EXPECT_EQ(PlainPicture(image), ZeroRows(2) + "0123456789ABCDEF\n" + ZeroRows(2) +
                                     "0000000?00000000\n" + ZeroRows(5) + "?00000000000000?\n");
}

TEST(ShowPictures, OneKindUnderItsName) {
  StorePictures pictures = WorkedExample();
  pictures[1][CellIndex(15, 11)] = 12;
  EXPECT_EQ(ShowPictures(pictures, 1, true), "floor\n" + ZeroRows(11) + "000000000000000C\n");
  // The change to floor must not show under player, and a single kind gets no blank line around
  // it.
  EXPECT_EQ(ShowPictures(pictures, 2, true), "player\n" + ZeroRows(12));
}

const std::string kBlock = "\xE2\x96\x80";
const std::string kReset = "\x1b[0m";

// 15 more blocks of the same colours.
std::string Blocks(int count) {
  std::string blocks;
  for (int i = 0; i < count; ++i) blocks += kBlock;
  return blocks;
}

TEST(ColourPicture, HalfBlocksInTheEditorsColours) {
  ObjectImage image{};
  image[CellIndex(0, 0)] = 4;   // red over
  image[CellIndex(0, 1)] = 1;   // blue
  image[CellIndex(1, 0)] = 14;  // yellow over black
  image[CellIndex(2, 11)] = 15; // black over white, on the last line
  const std::string black = "\x1b[38;2;0;0;0;48;2;0;0;0m";
  // The upper cell sets the foreground (38;2) and the lower one the background (48;2). An escape
  // appears only where the pair changes, hence 1 + 1 + 14 blocks on the first line. Each line ends
  // in a reset, so the next must state black again.
  const std::string expected =
      "\x1b[38;2;170;0;0;48;2;0;0;170m" + kBlock + "\x1b[38;2;255;255;85;48;2;0;0;0m" + kBlock +
      black + Blocks(14) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(2) + "\x1b[38;2;0;0;0;48;2;255;255;255m" + kBlock + black + Blocks(13) +
      kReset + "\n";
  EXPECT_EQ(ColourPicture(image), expected);
}

TEST(ColourPicture, ValueOutsideTheColoursShowsAsQuestionMark) {
  ObjectImage image{};
  // Row 2 is the top of the second line's pair: 3 blocks, the mark, then 12 blocks. The reset
  // before the mark drops the colours, so black is set again after it.
  image[CellIndex(3, 2)] = 16;   // top of the pair on the second line
  // With the mark in the last column, the reset before it also serves as the line's end.
  image[CellIndex(15, 5)] = -1;  // bottom of the last pair of the third line
  const std::string black = "\x1b[38;2;0;0;0;48;2;0;0;0m";
  const std::string expected =
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(3) + kReset + "?" + black + Blocks(12) + kReset + "\n" +
      black + Blocks(15) + kReset + "?\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n" +
      black + Blocks(16) + kReset + "\n";
  EXPECT_EQ(ColourPicture(image), expected);
}

TEST(ColourPicture, KindsUnderTheirNames) {
  const std::string text = ShowPictures(WorkedExample(), -1, false);
  const ObjectImage zero{};
  EXPECT_EQ(text, "wall\n" + ColourPicture(WorkedExample()[0]) + "\nfloor\n" +
                      ColourPicture(zero) + "\nplayer\n" + ColourPicture(zero));
}

}  // namespace
