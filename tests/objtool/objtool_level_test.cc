// objtool level: maps drawn into PNG images compared pixel by pixel, in
// export's palette; refused maps named by line and column; the terminal
// drawn as show draws.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "objtool/objtool_lines.h"
#include "objtool/tool_fixtures.h"
#include "pictures/picture_text.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Pictures whose corners tell which picture, and which way round, a pixel
// comes from: the wall is red with a blue cell (0, 0); the floor green with
// a light green cell (15, 11); the player yellow with a black top row and
// a light red cell (3, 5).
StorePictures MarkedPictures() {
  // The fills and marks are seven different colours, so one pixel tells both its picture and
  // whether a tile was flipped or shifted. The player's top row is 0, the same index as an undrawn
  // cell, which lets a test make black see-through and watch the floor appear in that row.
  StorePictures pictures;
  pictures[0].fill(4);
  pictures[0][CellIndex(0, 0)] = 1;
  pictures[1].fill(2);
  pictures[1][CellIndex(15, 11)] = 10;
  pictures[2].fill(14);
  for (int column = 0; column < kImageColumns; ++column) pictures[2][CellIndex(column, 0)] = 0;
  pictures[2][CellIndex(3, 5)] = 12;
  return pictures;
}

std::string Times(int count, const std::string& text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Row y of an 8-bit indexed PNG as hex digits, one per pixel.
std::string HexRow(const RawPng& png, int y) {
  // Pixels lie row after row without padding, so row y starts at y * width. The mask keeps the
  // lookup inside the 16 digits: an index of 17 would read as 1, not run past the string. Callers
  // must check the image's size first, as y is not checked here.
  std::string row;
  for (int x = 0; x < png.width; ++x) row += "0123456789ABCDEF"[png.pixels[y * png.width + x] & 15];
  return row;
}

// 16 pixels of each picture's rows, scale 1.
const std::string kWallTop = "1" + Times(15, "4");
// These strings are built before the tests start, in the order they stand, and are joined side by
// side to spell a whole image row. kPlayerTop and kNothing are equal, both black, but keep
// separate names so that an expectation says which of the two it means.
const std::string kWall = Times(16, "4");
const std::string kFloor = Times(16, "2");
const std::string kFloorBottom = Times(15, "2") + "A";
const std::string kPlayerTop = Times(16, "0");
const std::string kPlayer = Times(16, "E");
const std::string kNothing = Times(16, "0");

// The folder is made with the fixture object, before SetUp writes the store into it. Tests name
// files plainly while the tool is run in folder_.path(), so both must mean the same directory for
// as long as folder_ lives.
class ObjtoolLevel : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileOrDie("objects", StoreText(MarkedPictures())); }
  ScopedTempDir folder_;
};

TEST_F(ObjtoolLevel, MapsDrawnAsTheirPicturesPixelForPixel) {
  // A map cell is 16 x 12 pixels times the scale, and the widest line sets the width: the ragged
  // map has 4 lines of at most 2 cells, so 32 x 48, and its empty third line is the black row 24.
  // At scale 3 the wall's blue cell covers three columns of rows 0 to 2 and is gone at row 3.
  struct Case {
    const char* what;
    std::string map;
    Names options;
    int width, height;
    // Just the telling rows are listed. With yellow see-through, row 5 is 222C and then twelve 2s:
    // the floor shows wherever the player is 14, and the light red cell at column 3 stays. Row 11
    // then ends in A, the floor's own corner, which proves that the floor lies under the player
    // the right way round.
    std::vector<std::pair<int, std::string>> rows;  // y, the whole row
  } cases[] = {
      {"a row of the three kinds", "#.@\n", {}, 48, 12,
       {{0, kWallTop + kFloor + kPlayerTop},
        {5, kWall + kFloor + "EEEC" + Times(12, "E")},
        {11, kWall + kFloorBottom + kPlayer}}},
      {"a ragged map, the missing cells black", "#\n.@\n\n #", {}, 32, 48,
       {{0, kWallTop + kNothing},
        {12, kFloor + kPlayerTop},
        {23, kFloorBottom + kPlayer},
        {24, kNothing + kNothing},
        {36, kNothing + kWallTop}}},
      {"the player without a see-through colour", "@", {}, 16, 12,
       {{0, kPlayerTop}, {5, "EEEC" + Times(12, "E")}, {11, kPlayer}}},
      {"the player with black see-through: the floor shows", "@", {"--transparent", "black"}, 16,
       12, {{0, kFloor}, {1, kPlayer}, {11, kPlayer}}},
      {"see-through yellow by number", "@", {"-t", "14"}, 16, 12,
       {{0, kPlayerTop}, {5, "222C" + Times(12, "2")}, {11, kFloorBottom}}},
      {"a scale of 3", "#.", {"--scale", "3"}, 96, 36,
       {{0, "111" + Times(45, "4") + Times(48, "2")},
        {2, "111" + Times(45, "4") + Times(48, "2")},
        {3, Times(48, "4") + Times(48, "2")},
        {35, Times(48, "4") + Times(45, "2") + "AAA"}}},
      {"Windows line ends", "#\r\n#\r\n", {}, 16, 24, {{0, kWallTop}, {12, kWallTop}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileOrDie("map", c.map);
    Names args = {"level", "--map", "map", "-o", "level.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(args, folder_.path());
    // A failed run ends the test here, since level.png could still be the image of the case
    // before.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const RawPng png = ReadRawPng("level.png");
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    // HexRow indexes the pixels by width and row, so the size has to be right before a row is
    // read.
    ASSERT_EQ(png.pixels.size(), static_cast<size_t>(c.width * c.height));
    for (const auto& [y, row] : c.rows) EXPECT_EQ(HexRow(png, y), row) << "row " << y;
  }
}

// The default map is enough here, since the comparison is of the two images' colour tables and not
// of their pixels. A table that differed would make the same index show another colour in the
// level than in the exported sheet.
TEST_F(ObjtoolLevel, ThePaletteIsExports) {
  ASSERT_EQ(RunTool({"export", "-o", "export.png"}, folder_.path()).exit_code, 0);
  const ToolRun run = RunTool({"level", "-o", "level.png"}, folder_.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const RawPng level = ReadRawPng("level.png");
  const RawPng exported = ReadRawPng("export.png");
  EXPECT_EQ(level.palette, exported.palette);
  EXPECT_EQ(level.bit_depth, 8);
  EXPECT_EQ(level.palette.size(), 16u);
}

TEST_F(ObjtoolLevel, TheDefaultMapHasARoomAndABlockOfEachKind) {
  const ToolRun run = RunTool({"level", "-o", "level.png"}, folder_.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const RawPng png = ReadRawPng("level.png");
  ASSERT_EQ(png.width, 13 * 16);
  ASSERT_EQ(png.height, 9 * 12);
  // the room's top wall, and the player on the floor in its middle row
  EXPECT_EQ(HexRow(png, 0), Times(13, kWallTop));
  // Row 24 is the top of the third map line, 2 * 12. Its tiles are 1 wall, 5 floor, 1 player, 5
  // floor and 1 wall, which make up the 13 columns.
  EXPECT_EQ(HexRow(png, 24), kWallTop + Times(5, kFloor) + kPlayerTop + Times(5, kFloor) + kWallTop);
  // the blocks: three of each, side by side, tiled down too
  for (int y : {6 * 12, 8 * 12}) {
    EXPECT_EQ(HexRow(png, y), Times(3, kWallTop) + Times(2, kNothing) + Times(3, kFloor) +
                                  Times(2, kNothing) + Times(3, kPlayerTop));
  }
}

// Columns count from 1 and by character: the two bytes of U+00E9 are one character at column 1.
// The byte 0xFF cannot occur in UTF-8, so it is named as a byte, and a tab is named in words
// because it would not show in the message.
TEST_F(ObjtoolLevel, RefusedMapsNameTheirLineAndColumn) {
  struct Case {
    std::string map;
    std::string line;
  } cases[] = {
      {"#.x\n", "line 1, column 3: \"x\""},
      {"###\n#.@#\n#\t#\n", "line 3, column 2: a tab"},
      {"#\n\xc3\xa9#\n", "line 2, column 1: U+00E9"},
      {"##\xff", "line 1, column 3: the byte 0xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    WriteFileOrDie("map", c.map);
    const ToolRun run = RunTool({"level", "--map", "map", "-o", "level.png"}, folder_.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "objtool: map: " + c.line +
                           " is not a map's character (# wall, . floor, @ player on a floor, "
                           "space nothing)\n");
    // No case may leave an image, and nothing here removes one, so a file written by one case
    // would fail the later cases too.
    EXPECT_FALSE(FileExists("level.png"));
  }
  // Line ends alone make no cell, while a space would count as one, as the message says.
  WriteFileOrDie("map", "\n\n");
  const ToolRun empty = RunTool({"level", "--map", "map"}, folder_.path());
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err,
            "objtool: map: the map holds no cell; it needs at least one of # . @ or a space\n");
}

// the line show gives, with level's own command in its hint
TEST_F(ObjtoolLevel, AMissingStoreGetsShowsLine) {
  // The fixture has already written a store, so it must be removed to get the missing one. Level
  // is then run both for the terminal and for an image, as both have to fail with the same line
  // and leave standard output empty.
  ASSERT_EQ(unlink("objects"), 0);
  const ToolRun show = RunTool({"show"}, folder_.path());
  const ToolRun level = RunTool({"level"}, folder_.path());
  const ToolRun to_png = RunTool({"level", "-o", "level.png"}, folder_.path());
  EXPECT_EQ(show.exit_code, 1);
  EXPECT_EQ(show.err, objtool::StoreFailureLine("show", MakeFailure(Step::kOpen, "objects", ENOENT)));
  for (const ToolRun& run : {level, to_png}) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, objtool::StoreFailureLine("level", MakeFailure(Step::kOpen, "objects", ENOENT)));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(FileExists("level.png"));
}

TEST_F(ObjtoolLevel, TheTerminalShowsTheLevelAsShowDrawsAPicture) {
  // A map of one wall makes the level exactly one picture, so the helpers that spell out a single
  // picture can give the expected text. The output is captured and is no terminal, hence the
  // explicit --color always for the second run.
  WriteFileOrDie("map", "#\n");
  const StorePictures pictures = MarkedPictures();
  const ToolRun plain = RunTool({"level", "--map", "map", "--plain"}, folder_.path());
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, PlainPicture(pictures[0]));
  const ToolRun colour =
      RunToolWithEnv({"COLORTERM=truecolor"}, {"level", "--map", "map", "--color", "always"},
                     folder_.path());
  ASSERT_EQ(colour.exit_code, 0) << colour.err;
  EXPECT_EQ(colour.out, ColourPicture(pictures[0], true));
}

// The output name is the default store's own name. Comparing the bytes afterwards shows that the
// refusal came before anything was written to it.
TEST_F(ObjtoolLevel, TheImageNeverReplacesTheStore) {
  const std::string before = ReadFileOrDie("objects");
  const ToolRun run = RunTool({"level", "-o", "objects"}, folder_.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "objtool: objects: is the store objects; level never writes over the store\n");
  EXPECT_EQ(ReadFileOrDie("objects"), before);
}

// --follow without the editor: a save by objtool import redraws the image,
// SIGTERM and SIGHUP end it with status 0, and the store's folder moved
// away ends it with its line. Each wait is a bounded loop in the script.
constexpr const char* kWaitForImage =
    "wait_for() { i=0; until eval \"$1\"; do i=$((i+1)); "
    "[ $i -lt 2000 ] || { echo \"never: $1\"; exit 90; }; sleep 0.01; done; }\n";

TEST_F(ObjtoolLevel, FollowRedrawsAtASaveAndEndsAtASignal) {
  WriteFileOrDie("map", "#.\n");
  // This floor image is the input for the import in both rounds below. It is exported once, while
  // the store still holds the marked pictures.
  ASSERT_EQ(RunTool({"export", "-k", "floor", "-o", "floor.png"}, folder_.path()).exit_code, 0);
  for (const char* signal_name : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal_name);
    // The script takes the existence of level.png as the sign that the first drawing is done, so
    // the image of the round before must go. In the first round there is nothing to remove and the
    // failure is ignored.
    unlink("level.png");
    // The round before turned the wall into the floor. Unless the store is reset, the import would
    // change nothing, the image would stay as it was and the second wait would run out.
    WriteFileOrDie("objects", StoreText(MarkedPictures()));
    // The first image is copied before the import, because the script detects the redraw by
    // comparing the two files. level.png must appear whole under its name, as it is copied as soon
    // as it exists. Status 90 means a wait ran out after 2000 polls of 0.01 s, 91 that the import
    // failed; the trap ends the follower on those paths too.
    const ProgramRun run = Shell(
        std::string(kWaitForImage) +
            "\"$OBJTOOL\" level --follow --map map -o level.png 2>err & pid=$!\n"
            "trap 'kill $pid 2>/dev/null' EXIT\n"
            "wait_for '[ -e level.png ]'\n"
            "cp level.png first.png\n"
            "\"$OBJTOOL\" import wall floor.png || exit 91\n"
            "wait_for '! cmp -s level.png first.png'\n"
            "kill -" + signal_name + " $pid; wait $pid; echo \"status $?\"\n",
        folder_.path());
    ASSERT_EQ(run.exit_code(), 0) << run.output;
    EXPECT_EQ(run.out, "status 0\n");
    EXPECT_EQ(ReadFileOrDie("err"), "");
    const RawPng first = ReadRawPng("first.png");
    const RawPng after = ReadRawPng("level.png");
    ASSERT_EQ(after.width, 32);
    ASSERT_EQ(after.height, 12);
    EXPECT_EQ(HexRow(first, 0), kWallTop + kFloor);
    // The wall's tile now holds the floor, so both halves of the row match. Row 11 shows the
    // floor's corner mark twice, so the new picture is drawn whole and not just in its first rows.
    EXPECT_EQ(HexRow(after, 0), kFloor + kFloor);
    EXPECT_EQ(HexRow(after, 11), kFloorBottom + kFloorBottom);
  }
}

TEST_F(ObjtoolLevel, FollowEndsWithALineWhenTheStoresFolderMovesAway) {
  // The store gets a folder of its own so that it can be moved while level.png and err stay where
  // the script looks for them. The command names the folder game, and the store is the file
  // objects inside it.
  ASSERT_EQ(mkdir("game", 0755), 0);
  WriteFileOrDie("game/objects", StoreText(MarkedPictures()));
  const ProgramRun run = Shell(
      std::string(kWaitForImage) +
          "\"$OBJTOOL\" level --follow -o level.png game 2>err & pid=$!\n"
          "trap 'kill $pid 2>/dev/null' EXIT\n"
          "wait_for '[ -e level.png ]'\n"
          "mv game moved\n"
          "wait $pid; echo \"status $?\"\n",
      folder_.path());
  ASSERT_EQ(run.exit_code(), 0) << run.output;
  // Losing the folder ends the follower with status 1, unlike the 0 after a signal. The script
  // sends no signal before the wait, so the program has to notice the move and end by itself.
  EXPECT_EQ(run.out, "status 1\n");
  EXPECT_EQ(ReadFileOrDie("err"),
            "objtool: " + folder_.path() +
                "/game: the store's folder is gone; the level is no longer followed\n");
}

// Bad arguments give status 2, while a refused map or a missing store gives 1. No image is asked
// for, since both mistakes are found in the arguments alone.
TEST_F(ObjtoolLevel, UsageErrors) {
  struct Case {
    Names args;
    std::string err;
  } cases[] = {
      {{"level", "--scale", "2.5"},
       "objtool: level: the scale must be a whole number from 1 to 256, not \"2.5\"; see objtool "
       "level --help\n"},
      {{"level", "--follow", "-"},
       "objtool: level: --follow needs a store file, not \"-\"; see objtool level --help\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, folder_.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
