// What export writes, import takes back: a whole sheet or one picture, at
// any scale, from a file or standard input; colours from other editors
// mapped to their nearest only when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "objtool/objtool_lines.h"
#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

// Export, import into another store, and the stores are the same bytes:
// the sheet of all three, and one picture, at the scales' ends and between.
TEST(ObjtoolImport, RoundTripAtEveryScale) {
  ScopedTempDir folder;
  const std::string store = StoreText(PalettePictures());
  WriteFileOrDie("objects", store);
  for (const int scale : {1, 2, 7, 256}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const std::string s = std::to_string(scale);
    ASSERT_EQ(RunTool({"export", "-o", "all.png", "--scale", s}, folder.path()).exit_code, 0);
    WriteFileOrDie("copy", StoreText(WorkedExample()));
    ToolRun run = RunTool({"import", "all", "all.png", "copy"}, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFileOrDie("copy"), store);

    // one picture at a time, the scale given or taken from the width
    WriteFileOrDie("copy", StoreText(WorkedExample()));
    for (int kind = 0; kind < kKindCount; ++kind) {
      const std::string name = kKindNames[kind];
      ASSERT_EQ(RunTool({"export", "-o", "one.png", "-s", s, "-k", name}, folder.path()).exit_code,
                0);
      Args import = {"import", name, "one.png", "copy"};
      if (kind == 0) import.insert(import.end(), {"--scale", s});
      run = RunTool(import, folder.path());
      ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    EXPECT_EQ(ReadFileOrDie("copy"), store);
  }
}

TEST(ObjtoolImport, FromStandardInput) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  ASSERT_EQ(RunTool({"export", "-o", "all.png", "-s", "3"}, folder.path()).exit_code, 0);
  ASSERT_EQ(RunTool({"export", "-o", "floor.png", "-k", "floor"}, folder.path()).exit_code, 0);
  WriteFileOrDie("copy", "");
  ProgramRun run = Shell("exec \"$OBJTOOL\" import all - copy < all.png", folder.path());
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(ReadFileOrDie("copy"), ReadFileOrDie("objects"));

  WriteFileOrDie("copy", "");
  run = Shell("cat floor.png | \"$OBJTOOL\" import floor - copy", folder.path());
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  StorePictures expected{};
  expected[1] = PalettePictures()[1];
  EXPECT_EQ(ReadFileOrDie("copy"), StoreText(expected));

  run = Shell("exec \"$OBJTOOL\" import all - copy < /dev/null", folder.path());
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.err, "objtool: -: not a PNG image\n");
}

// The number of entries `objtool history` lists for the store `store`.
int HistoryEntries(const std::string& store, const std::string& folder) {
  const ToolRun run = RunTool({"history", "--plain", store}, folder);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  int rows = 0;
  for (size_t at = 0; (at = run.out.find("\n", at)) != std::string::npos; ++at) ++rows;
  return run.out.find(" has no history yet\n") != std::string::npos ? 0 : rows - 1;  // the header
}

// An import that leaves the store's bytes as they were keeps no entry: one
// picture, the whole sheet, a second import of the same; one that changes
// the store keeps the store it replaced.
TEST(ObjtoolImport, AnImportThatChangesNothingKeepsNoEntry) {
  ScopedTempDir folder;
  const std::string store = StoreText(PalettePictures());
  WriteFileOrDie("objects", store);
  ASSERT_EQ(RunTool({"export", "-o", "all.png"}, folder.path()).exit_code, 0);
  ASSERT_EQ(RunTool({"export", "-o", "floor.png", "-k", "floor"}, folder.path()).exit_code, 0);
  WriteArgbPng("other.png", 16, 12, PictureArgb(WorkedExample()[0], 1));
  struct Step {
    Args import;
    int entries;  // in the history afterwards
  } steps[] = {
      {{"import", "floor", "floor.png"}, 0},
      {{"import", "all", "all.png"}, 0},
      {{"import", "wall", "other.png"}, 1},
      {{"import", "wall", "other.png"}, 1},
      {{"import", "all", "all.png"}, 2},
      {{"import", "all", "all.png"}, 2},
      {{"import", "floor", "floor.png"}, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.import[1] + " " + step.import[2]);
    const ToolRun run = RunTool(step.import, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(HistoryEntries("objects", folder.path()), step.entries);
  }
  EXPECT_EQ(ReadFileOrDie("objects"), store);
}

// export --transparent marks one colour fully transparent in the image
// (tRNS) and in the description, by its number or its name; import takes
// its pixels back as that colour, so the round trip gives the same store.
TEST(ObjtoolImport, TransparentColourRoundTrip) {
  ScopedTempDir folder;
  const std::string store = StoreText(PalettePictures());
  WriteFileOrDie("objects", store);
  struct Case {
    Args export_args;
    std::string kind;  // what import takes
    int index;
    std::string json;  // the description's words for it
  } cases[] = {
      {{"--transparent", "black"}, "all", 0, "{\"index\": 0, \"name\": \"black\", \"rgb\": \"#000000\"}"},
      {{"-t", "13", "-k", "player"}, "player", 13,
       "{\"index\": 13, \"name\": \"lightmagenta\", \"rgb\": \"#FF55FF\"}"},
      {{"--transparent=white", "-s", "3", "-k", "floor"}, "floor", 15,
       "{\"index\": 15, \"name\": \"white\", \"rgb\": \"#FFFFFF\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Args args = {"export", "-o", "out.png", "--json", "out.json"};
    args.insert(args.end(), c.export_args.begin(), c.export_args.end());
    ToolRun run = RunTool(args, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const RawPng png = ReadRawPng(folder.File("out.png"));
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(png.palette[i] >> 24, i == c.index ? 0u : 0xFFu) << "entry " << i;
    }
    EXPECT_NE(ReadFileOrDie("out.json").find("\"transparent\": " + c.json), std::string::npos)
        << ReadFileOrDie("out.json");

    WriteFileOrDie("copy", store);
    run = RunTool({"import", c.kind, "out.png", "copy"}, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFileOrDie("copy"), store);
  }
  // without it, nothing is transparent and the description says nothing
  ASSERT_EQ(RunTool({"export", "-o", "out.png", "--json", "out.json"}, folder.path()).exit_code, 0);
  for (const uint32_t entry : ReadRawPng(folder.File("out.png")).palette) EXPECT_EQ(entry >> 24, 0xFFu);
  EXPECT_EQ(ReadFileOrDie("out.json").find("transparent"), std::string::npos);

  // a colour that is none: a usage error that suggests the nearest name
  const ToolRun run = RunTool({"export", "-o", "out.png", "-t", "lightred2"}, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "objtool: export: unknown colour \"lightred2\" (did you mean 'lightred'?); a colour is a "
            "number 0 to 15 or its name, as objtool palette lists them; see objtool export --help\n");
}

// A sheet that is not export's shape, or has a bad cell, leaves the store
// as it was and names the picture the cell is in.
TEST(ObjtoolImport, SheetRefusals) {
  struct Case {
    const char* name;
    int width;
    int height;
    int bad_pixel;  // its index, or -1
    Args extra;
    std::string err;
  } cases[] = {
      {"one picture", 16, 12, -1, {},
       "objtool: in.png: 16 x 12 pixels, not 48 x 12 cells of N x N pixels\n"},
      {"not the scale asked for", 48, 12, -1, {"-s", "2"},
       "objtool: in.png: 48 x 12 pixels, not 48 x 12 cells of 2 x 2 pixels (96 x 24 pixels)\n"},
      {"a bad colour in the floor", 48, 12, 16 + 2, {},
       "objtool: in.png: colour #123456 in the floor's cell at column 2, row 0 is not one of the "
       "editor's 16 colours; the nearest is 8 darkgrey #555555, which --nearest takes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const std::string store = StoreText(WorkedExample());
    WriteFileOrDie("objects", store);
    std::vector<uint32_t> pixels(static_cast<size_t>(c.width * c.height), 0xFF000000);
    if (c.bad_pixel >= 0) pixels[c.bad_pixel] = 0xFF123456;
    WriteArgbPng("in.png", c.width, c.height, pixels);
    Args args = {"import", "all", "in.png"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = RunTool(args, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFileOrDie("objects"), store);
  }
}

// One cell painted in each colour: refused without --nearest, its nearest
// with it, and the note tells how many cells were mapped.
TEST(ObjtoolImport, NearestMapsColoursFromOtherEditors) {
  struct Case {
    const char* name;
    uint32_t argb;
    int index;  // what --nearest makes of it
    std::string refusal;  // without --nearest; "" when taken as it is
    uint32_t top = 0;     // the cell's top row, when not argb too
    bool own_colour = false;  // fully transparent pixels taken as their own colour
  } cases[] = {
      {"exact", 0xFFAA0000, 4, ""},
      {"near", 0xFFFF0000, 4,
       "colour #FF0000 in the cell at column 3, row 4 is not one of the editor's 16 colours; the "
       "nearest is 4 red #AA0000, which --nearest takes"},
      {"near a light colour", 0xFF60FF60, 10,
       "colour #60FF60 in the cell at column 3, row 4 is not one of the editor's 16 colours; the "
       "nearest is 10 lightgreen #55FF55, which --nearest takes"},
      {"equidistant from red and magenta", 0xFFAA0055, 4,
       "colour #AA0055 in the cell at column 3, row 4 is not one of the editor's 16 colours; the "
       "nearest is 4 red #AA0000, which --nearest takes"},
      {"fully transparent white, as export --transparent writes it", 0x00FFFFFF, 15, "", 0, true},
      {"opaque white over fully transparent white", 0x00FFFFFF, 15, "", 0xFFFFFFFF, true},
      {"fully transparent red over opaque red", 0xFFAA0000, 4, "", 0x00AA0000, true},
      {"transparent", 0x00123456, 0,
       "colour #12345600 in the cell at column 3, row 4 is transparent; --nearest takes it as "
       "drawn over black, as 0 black #000000"},
      {"half transparent white", 0x80FFFFFF, 7,
       "colour #FFFFFF80 in the cell at column 3, row 4 is transparent; --nearest takes it as "
       "drawn over black, as 7 grey #AAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const ObjectImage picture = PalettePictures()[0];
    std::vector<uint32_t> pixels = PictureArgb(picture, 2);
    for (int y = 8; y < 10; ++y) {
      for (int x = 6; x < 8; ++x) pixels[y * 32 + x] = y == 8 && c.top ? c.top : c.argb;  // cell (3, 4)
    }
    WriteArgbPng("in.png", 32, 24, pixels);
    const std::string before = StoreText(WorkedExample());
    WriteFileOrDie("objects", before);

    ToolRun run = RunTool({"import", "wall", "in.png"}, folder.path());
    StorePictures expected = WorkedExample();
    expected[0] = picture;
    expected[0][CellIndex(3, 4)] = c.index;
    if (c.refusal.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(ReadFileOrDie("objects"), StoreText(expected));
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "objtool: in.png: " + c.refusal + "\n");
      EXPECT_EQ(ReadFileOrDie("objects"), before);
    }

    WriteFileOrDie("objects", before);
    run = RunTool({"import", "wall", "in.png", "--nearest"}, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("objtool: note: in.png: ") + (c.refusal.empty() ? "0 cells" : "1 cell") +
                           " mapped to the nearest of the 16 colours\n" +
                           (c.own_colour ? objtool::TransparentTakenLine("in.png", 1) : ""));
    EXPECT_EQ(ReadFileOrDie("objects"), StoreText(expected));
  }
}

// Another editor that saves the image as RGBA and clears the colour of
// its transparent pixels (#00000000): the colour export made transparent
// comes back, from the image's own record of it or from --transparent;
// with neither, the pixels are their own colour and a note says so.
TEST(ObjtoolImport, ClearedTransparentPixelsComeBack) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  WriteFileOrDie("objects", StoreText(pictures));
  // the picture that holds lightmagenta (13)
  int kind = 0;
  while (kind < kKindCount &&
         std::find(pictures[kind].begin(), pictures[kind].end(), 13) == pictures[kind].end())
    ++kind;
  ASSERT_LT(kind, kKindCount);
  const std::string name = kKindNames[kind];
  // export records the transparent colour in the image
  ASSERT_EQ(RunTool({"export", "-o", "out.png", "-k", name, "-t", "lightmagenta"}, folder.path())
                .exit_code, 0);
  EXPECT_NE(ReadFileOrDie("out.png").find(std::string("tEXtobjedit transparent\0" "13", 26)),
            std::string::npos);

  std::vector<uint32_t> argb = PictureArgb(pictures[kind], 2);
  int cleared = 0;
  for (uint32_t& pixel : argb) {
    if (pixel == 0xFFFF55FF) {
      pixel = 0x00000000;
      ++cleared;
    }
  }
  ASSERT_GT(cleared, 0);
  WriteArgbPng("cleared.png", 32, 24, argb);
  WriteFileOrDie("recorded.png", WithKeywordText(ReadFileOrDie("cleared.png"), "objedit transparent", "13"));
  ObjectImage blackened = pictures[kind];
  for (int32_t& cell : blackened) {
    if (cell == 13) cell = 0;
  }
  const struct {
    const char* name;
    Args import;
    ObjectImage expected;
    std::string err;
  } cases[] = {
      {"the image's record", {"recorded.png"}, pictures[kind], ""},
      {"--transparent", {"cleared.png", "--transparent", "lightmagenta"}, pictures[kind], ""},
      {"--transparent over the record", {"recorded.png", "-t", "0"}, blackened, ""},
      {"neither: told", {"cleared.png"}, blackened,
       objtool::TransparentTakenLine("cleared.png", cleared / 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileOrDie("copy", StoreText(StorePictures{}));
    Args args = {"import", name};
    args.insert(args.end(), c.import.begin(), c.import.end());
    args.push_back("copy");
    const ToolRun run = RunTool(args, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    StorePictures expected{};
    expected[kind] = c.expected;
    EXPECT_EQ(ReadFileOrDie("copy"), StoreText(expected));
  }
}

// The store of an import is a file: "-", standard input elsewhere, is
// refused before anything is read or kept, as for history and restore.
TEST(ObjtoolImport, StandardInputIsNoStore) {
  ScopedTempDir folder;
  WriteArgbPng("in.png", 16, 12, PictureArgb(PalettePictures()[0], 1));
  for (const Args& args : {Args{"import", "wall", "in.png", "-"}, Args{"history", "-"},
                           Args{"restore", "1", "-"}}) {
    SCOPED_TRACE(args[0]);
    const ToolRun run = RunTool(args, folder.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "objtool: " + args[0] +
                           ": the store cannot be standard input (\"-\"); ./- names a file "
                           "called -; see objtool " + args[0] + " --help\n");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"in.png"});
  }
}

}  // namespace
