// export --json: the description parses as JSON, and its rectangles cut
// the exported image into the pictures.
#include "pictures/sprite_sheet.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The frames of a sprite sheet as lines "name x y w h", then the meta line
// "image w h", read by Python's own JSON parser.
std::string ParsedByPython(const std::string& path) {
  // With -c, sys.argv[1] is the first argument after the program text, here the path. Python keeps
  // the frames in file order, which the caller relies on when it matches them to its kinds.
  const ProgramRun run = RunProgram(
      {"python3", "-c",
       "import json, sys\n"
       "d = json.load(open(sys.argv[1]))\n"
       "for name, f in d['frames'].items():\n"
       "    r = f['frame']\n"
       "    print(name, r['x'], r['y'], r['w'], r['h'])\n"
       "m = d['meta']\n"
       "print(m['image'], m['size']['w'], m['size']['h'])\n",
       path});
  // An ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
  // here and the caller then stops when its reads find nothing.
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  return run.out;
}

TEST(SpriteSheet, RectanglesCutTheImageIntoThePictures) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  struct Case {
    std::vector<std::string> extra;
    int scale;
    // Indexes into both kKindNames and PalettePictures(), in the order the frames must appear.
    std::vector<int> kinds;
  } cases[] = {
      {{}, 1, {0, 1, 2}},
      {{"-s", "3"}, 3, {0, 1, 2}},
      {{"-s", "2", "-k", "floor"}, 2, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    std::vector<std::string> args = {"export", "-o", "sheet.png", "--json", "sheet.json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = RunTool(args, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A successful export prints nothing on either stream.
    EXPECT_EQ(run.out + run.err, "");
    const RawPng png = ReadRawPng("sheet.png");
    std::istringstream lines(ParsedByPython("sheet.json"));
    for (const int kind : c.kinds) {
      std::string name;
      int x = -1, y = -1, w = -1, h = -1;
      ASSERT_TRUE(lines >> name >> x >> y >> w >> h);
      EXPECT_EQ(name, kKindNames[kind]);
      ASSERT_EQ(w, 16 * c.scale);
      ASSERT_EQ(h, 12 * c.scale);
      // The pixel loop indexes the image with this rectangle, so one reaching past the right or
      // bottom edge must end the test first.
      ASSERT_LE(x + w, png.width);
      ASSERT_LE(y + h, png.height);
      for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
          // Pixels are palette indexes stored row by row, so they compare directly with cell
          // values. Integer division maps each scaled square to its cell: at scale 3, px 45 to 47
          // all give column 15.
          ASSERT_EQ(png.pixels[(y + py) * png.width + x + px],
                    PalettePictures()[kind][CellIndex(px / c.scale, py / c.scale)])
              << name << " pixel (" << px << ", " << py << ")";
        }
      }
    }
    // The meta line comes next only if there were exactly as many frames as kinds. An extra frame
    // would put its name here and fail the comparison.
    std::string image;
    int width = 0, height = 0;
    ASSERT_TRUE(lines >> image >> width >> height);
    EXPECT_EQ(image, "sheet.png");
    EXPECT_EQ(width, png.width);
    EXPECT_EQ(height, png.height);
  }
}

TEST(SpriteSheet, ImageNameQuotedAndStandardOutputRefused) {
  const std::string json = SpriteSheetJson("a \"b\"\\c.png", 0, 1);
  // Inside the JSON string each quote gains a backslash and the backslash is doubled; the rest of
  // the escaping here belongs to the C++ literal.
  EXPECT_NE(json.find("\"image\": \"a \\\"b\\\"\\\\c.png\""), std::string::npos) << json;

  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  const ToolRun run = RunTool({"export", "-o", "-", "--json", "s.json"}, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "objtool: export: --json describes an image file: give both a name; see objtool export "
            "--help\n");
  // The refusal must come before the description is written.
  EXPECT_FALSE(FileExists("s.json"));
}

}  // namespace
