// objtool palette: files that other editors load, read back here as they
// would read them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "image/palette.h"
#include "image/palette_colours.h"
#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace {

// Runs the palette command with no option, with the long option and with the short option joined
// to its value. All three runs must pass the same checks, which makes gpl the default format.
TEST(ObjtoolPalette, GimpPaletteReadsBackAsTheEditorsColours) {
  ScopedTempDir folder;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"palette"}, {"palette", "--format", "gpl"}, {"palette", "-fgpl"}}) {
    const ToolRun run = RunTool(args, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream in(run.out);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "GIMP Palette");
    int index = 0;
    // Because a line with a colon is skipped as a header, a colour whose label held one would be
    // missed, and the count after the loop would fail.
    while (std::getline(in, line)) {
      // headers and comments, then "R G B<tab or spaces>name"
      if (line.empty() || line[0] == '#' || line.find(':') != std::string::npos) continue;
      std::istringstream fields(line);
      unsigned red = 0, green = 0, blue = 0;
      std::string name;
      // Extraction into name stops at white space, so the comparison below holds only for one-word
      // labels.
      ASSERT_TRUE(fields >> red >> green >> blue >> name) << line;
      // Must stay fatal: index is used on kPaletteLabels just below, and an extra colour line
      // would read past its end.
      ASSERT_LT(index, kPaletteColourCount) << line;
      // Shifts bind tighter than |, so 255 128 0 gives 0xFFFF8000, opaque alpha on top.
      EXPECT_EQ(0xFF000000u | red << 16 | green << 8 | blue, PaletteArgb(index)) << line;
      EXPECT_EQ(name, kPaletteLabels[index]);
      ++index;
    }
    EXPECT_EQ(index, kPaletteColourCount);
  }
}

// A picture painted elsewhere with the .hex file's colours goes in exactly.
TEST(ObjtoolPalette, APicturePaintedWithTheHexColoursImportsExactly) {
  ScopedTempDir folder;
  const ToolRun run = RunTool({"palette", "--format=hex"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::istringstream in(run.out);
  std::vector<uint32_t> colours;
  for (std::string line; std::getline(in, line);) {
    // Exactly six characters rules out a leading # or a trailing carriage return before stoul
    // parses the line.
    ASSERT_EQ(line.size(), 6u) << line;
    colours.push_back(0xFF000000u | static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
  }
  ASSERT_EQ(colours.size(), 16u);

  const ObjectImage picture = PalettePictures()[2];
  std::vector<uint32_t> pixels(16 * 12);
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 16; ++column) {
      // Pixels go row by row, so column 3 of row 5 is pixel 83, while CellIndex gives the place in
      // the picture's own order.
      pixels[row * 16 + column] = colours[picture[CellIndex(column, row)]];
    }
  }
  WriteArgbPng("painted.png", 16, 12, pixels);
  const ToolRun import = RunTool({"import", "player", "painted.png"}, folder.path());
  ASSERT_EQ(import.exit_code, 0) << import.err;
  // Starts all zero, so the comparison also fails if the import touches any picture but the one at
  // index 2.
  StorePictures expected{};
  expected[2] = picture;
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(expected));
}

TEST(ObjtoolPalette, UnknownFormatIsAUsageError) {
  ScopedTempDir folder;
  const ToolRun run = RunTool({"palette", "--format", "act"}, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "objtool: palette: the format must be gpl or hex, not \"act\"; see objtool palette "
            "--help\n");
}

}  // namespace
