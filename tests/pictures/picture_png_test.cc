// objtool export and import on the library: the indexed PNG that export
// writes, pixel for pixel, and the images that import takes and refuses.
#include "pictures/picture_png.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "image/palette.h"
#include "image/png_file.h"
#include "objtool/tool_fixtures.h"
#include "pictures/picture_import.h"
#include "support/temp_dir.h"

namespace {

// The image objtool export writes: the pictures' rows, then the indexed PNG.
bool WritePicturePng(const std::string& path, const StorePictures& pictures, int only, int scale,
                     std::string* error) {
  // The check comes before open, so a refused picture neither creates nor truncates the file; the
  // test that expects no out.png rests on this order.
  if (!CheckExportColours(pictures, only, error)) return false;
  const ExportImage image(pictures, only, scale);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot create " + path;
    return false;
  }
  Failure failure;
  const bool ok = WriteIndexedPngTo(fd, image.width(), image.height(), 16,
                                    [&](int y, uint8_t* row) { image.Row(y, row); }, path,
                                    &failure);
  if (!ok) *error = Reason(failure);
  // close stands first in the condition so that the descriptor is closed even after a failed
  // write; a failing close also turns the result into false.
  return close(fd) == 0 && ok;
}

// Exports all three pictures, chosen by only = -1, side by side at scale 3: 3 x 16 x 3 = 144
// pixels wide and 12 x 3 = 36 high. ReadRawPng converts nothing, so the palette and the indices
// are checked as stored.
TEST(ExportPng, IndexedImageInTheEditorsSixteenColours) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  std::string error;
  ASSERT_TRUE(WritePicturePng(folder.File("all.png"), pictures, -1, 3, &error)) << error;
  const RawPng png = ReadRawPng(folder.File("all.png"));
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 8);
  ASSERT_EQ(png.width, 144);
  ASSERT_EQ(png.height, 36);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(png.palette[i], PaletteArgb(i)) << "entry " << i;
  ASSERT_EQ(png.pixels.size(), 144u * 36u);
  int wrong = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 144; ++x) {
      // Each picture is 48 pixels wide, so x = 100 falls in picture 2, where 100 % 48 / 3 gives
      // column 1.
      const int kind = x / 48;
      const int expected = pictures[kind][CellIndex(x % 48 / 3, y / 3)];
      // ++wrong counts every mismatch, but only the first five are printed, so a wholly wrong
      // image does not flood the log.
      if (png.pixels[y * 144 + x] != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(png.pixels[y * 144 + x])
                      << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// At scale 1 a pixel is a cell, and only = 1 leaves just the second picture, so the pixels must
// equal its cells read row by row.
TEST(ExportPng, OneKindAtScaleOne) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  std::string error;
  ASSERT_TRUE(WritePicturePng(folder.File("floor.png"), pictures, 1, 1, &error)) << error;
  const RawPng png = ReadRawPng(folder.File("floor.png"));
  ASSERT_EQ(png.width, 16);
  ASSERT_EQ(png.height, 12);
  std::vector<uint8_t> expected;
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 16; ++column) {
      expected.push_back(static_cast<uint8_t>(pictures[1][CellIndex(column, row)]));
    }
  }
  EXPECT_EQ(png.pixels, expected);
}

TEST(ExportPng, RefusesAValueOutsideTheColoursAndWritesNothing) {
  ScopedTempDir folder;
  StorePictures pictures = WorkedExample();
  // 16 is the first value past the palette. It sits in the third picture only, so exporting all
  // three fails while exporting picture 0 alone, further down, succeeds with the same store.
  pictures[2][CellIndex(4, 9)] = 16;
  std::string error;
  EXPECT_FALSE(WritePicturePng(folder.File("out.png"), pictures, -1, 1, &error));
  EXPECT_EQ(error, "the player's cell (4, 9) holds 16, which is not a colour 0 to 15");
  EXPECT_FALSE(FileExists(folder.File("out.png")));
  // the other pictures have no such cell
  EXPECT_TRUE(WritePicturePng(folder.File("out.png"), pictures, 0, 1, &error)) << error;
}

TEST(ImportPng, ReadsWhatExportWrote) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int scale : {1, 3, 8}) {
      SCOPED_TRACE(std::string(kKindNames[kind]) + " at scale " + std::to_string(scale));
      std::string error;
      ASSERT_TRUE(WritePicturePng(folder.File("p.png"), pictures, kind, scale, &error)) << error;
      ObjectImage image{};
      Failure failure;
      ASSERT_TRUE(ImportPng(folder.File("p.png"), scale, &image, &failure)) << failure;
      EXPECT_EQ(image, pictures[kind]);
      ObjectImage guessed{};
      // Scale 0 asks the import to work the scale out from the image size: 48 x 36 pixels can only
      // be cells of 3 x 3.
      ASSERT_TRUE(ImportPng(folder.File("p.png"), 0, &guessed, &failure)) << failure;
      EXPECT_EQ(guessed, pictures[kind]);
    }
  }
}

TEST(ImportPng, TakesExactColoursInAnyColourType) {
  ScopedTempDir folder;
  const ObjectImage picture = PalettePictures()[2];
  Failure error;

  WriteArgbPng(folder.File("rgba.png"), 32, 24, PictureArgb(picture, 2));
  ObjectImage image{};
  ASSERT_TRUE(ImportPng(folder.File("rgba.png"), 2, &image, &error)) << error;
  EXPECT_EQ(image, picture);

  // 16-bit samples that are exactly the 8-bit ones
  std::vector<uint16_t> samples;
  for (uint32_t argb : PictureArgb(picture, 1)) {
    // Times 257 repeats the byte in both halves of the sample, 0xAA becoming 0xAAAA, the 16-bit
    // form of the same colour. The shifts 16, 8, 0 give red, green, blue.
    for (int shift : {16, 8, 0}) samples.push_back(static_cast<uint16_t>((argb >> shift & 0xFF) * 257));
  }
  WriteRgb16Png(folder.File("rgb16.png"), 16, 12, samples);
  image = {};
  ASSERT_TRUE(ImportPng(folder.File("rgb16.png"), 1, &image, &error)) << error;
  EXPECT_EQ(image, picture);

  // grey: black 0x00, dark grey 0x55, grey 0xAA, white 0xFF
  const uint8_t greys[4] = {0x00, 0x55, 0xAA, 0xFF};
  // The colour number of each grey, in the order of greys. The numbers do not rise with
  // brightness: 0x55 is colour 8 and the lighter 0xAA is colour 7.
  const int32_t indices[4] = {0, 8, 7, 15};
  std::vector<uint8_t> grey_pixels(16 * 12);
  ObjectImage expected{};
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 16; ++column) {
      grey_pixels[row * 16 + column] = greys[(column + row) % 4];
      expected[CellIndex(column, row)] = indices[(column + row) % 4];
    }
  }
  WriteGreyPng(folder.File("grey.png"), 16, 12, grey_pixels);
  image = {};
  ASSERT_TRUE(ImportPng(folder.File("grey.png"), 0, &image, &error)) << error;
  EXPECT_EQ(image, expected);
}

// One case: write creates the bad image at the path it is given, scale goes to ImportPng, with 0
// for a scale to be worked out, and expected must equal the failure's detail in full.
struct RefusedImage {
  const char* name;
  std::function<void(const std::string& path)> write;
  int scale;
  std::string expected;  // the refusal's detail
};

// All cases expect the same outcome apart from the text: a refusal with no system error behind it
// and an output picture left alone. Where a scaled cell is spoilt, its pixel index is (row * scale
// + dy) * width + column * scale + dx.
TEST(ImportPng, RefusesEachBadImageWithItsCell) {
  const ObjectImage picture = PalettePictures()[0];
  const RefusedImage cases[] = {
      {"a colour not among the 16",
       [&](const std::string& path) {
         std::vector<uint32_t> pixels = PictureArgb(picture, 1);
         pixels[4 * 16 + 3] = 0xFF123456;
         WriteArgbPng(path, 16, 12, pixels);
       },
       0, "colour #123456 in the cell at column 3, row 4 is not one of the editor's 16 colours; the "
       "nearest is 8 darkgrey #555555, which --nearest takes"},
      {"an editor colour not fully opaque",
       [&](const std::string& path) {
         std::vector<uint32_t> pixels = PictureArgb(picture, 1);
         // The pixel value puts alpha first, while the message names the colour with alpha last:
         // #AA000080.
         pixels[0] = 0x80AA0000;
         WriteArgbPng(path, 16, 12, pixels);
       },
       0, "colour #AA000080 in the cell at column 0, row 0 is transparent; --nearest takes it as "
       "drawn over black, as 4 red #AA0000"},
      {"a 16-bit colour one step from an editor colour",
       [&](const std::string& path) {
         std::vector<uint16_t> samples(16 * 12 * 3, 0);
         // The index is 575, the last of the 576 samples. Dropping the low byte would turn 0xAAAB
         // into a plain 0xAA and hide the difference, so the import has to compare all 16 bits.
         samples[(11 * 16 + 15) * 3 + 2] = 0xAAAB;  // blue almost 0xAA
         WriteRgb16Png(path, 16, 12, samples);
       },
       0, "colour #00000000AAAB in the cell at column 15, row 11 is not one of the editor's 16 "
       "colours; the nearest is 1 blue #0000AA, which --nearest takes"},
      {"a cell of mixed colours",
       [&](const std::string& path) {
         std::vector<uint32_t> pixels(32 * 24, 0xFF000000);
         // Index 491 is pixel (11, 15). The cell's other three pixels are black, so the import
         // must compare right up to a cell's last pixel to notice.
         pixels[(7 * 2 + 1) * 32 + 5 * 2 + 1] = 0xFFFFFFFF;  // the last pixel of cell (5, 7)
         WriteArgbPng(path, 32, 24, pixels);
       },
       2, "mixed colours #000000 and #FFFFFF in the cell at column 5, row 7"},
      {"mixed colours come before a wrong colour in the same cell",
       [&](const std::string& path) {
         std::vector<uint32_t> pixels(32 * 24, 0xFF010101);
         // The cell's first pixel, #010101, is no editor colour either and could be refused on its
         // own; the expected text shows that the mix is reported instead.
         pixels[1] = 0xFF000000;
         WriteArgbPng(path, 32, 24, pixels);
       },
       0, "mixed colours #010101 and #000000 in the cell at column 0, row 0"},
      {"one pixel too wide",
       [&](const std::string& path) { WriteArgbPng(path, 17, 12, std::vector<uint32_t>(17 * 12)); },
       0, "17 x 12 pixels, not 16 x 12 cells of N x N pixels"},
      {"all three pictures side by side",
       [&](const std::string& path) { WriteArgbPng(path, 48, 12, std::vector<uint32_t>(48 * 12)); },
       0, "48 x 12 pixels, not 16 x 12 cells of N x N pixels; a sheet of all three pictures goes in "
       "with import all"},
      {"not the scale asked for",
       [&](const std::string& path) { WriteArgbPng(path, 16, 12, PictureArgb(picture, 1)); },
       3, "16 x 12 pixels, not 16 x 12 cells of 3 x 3 pixels (48 x 36 pixels)"},
      {"a palette index past the palette's end",
       [&](const std::string& path) {
         std::vector<uint8_t> indices(16 * 12, 1);
         // Valid indices are 0 to 3 here. Of the two bad ones, (5, 3) comes before (10, 7) row by
         // row, so it is the one to be named.
         indices[3 * 16 + 5] = 9;
         indices[7 * 16 + 10] = 12;
         WritePalettePng(path, 16, 12, {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA}, indices);
       },
       0, "pixel (5, 3) has colour index 9, past the end of the image's 4-colour palette"},
      {"interlaced: the first bad index in row order, not in decoding order",
       [&](const std::string& path) {
         std::vector<uint8_t> indices(32 * 24, 0);
         // Row 3 is odd, and Adam7 holds odd rows in its seventh pass, while pixel (0, 8) comes in
         // the first. A check made as pixels are decoded would meet index 7 first and name the
         // wrong pixel.
         indices[3 * 32 + 5] = 4;  // in Adam7's last passes
         indices[8 * 32 + 0] = 7;  // in its first pass
         WritePalettePng(path, 32, 24, {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA}, indices, true);
       },
       0, "pixel (5, 3) has colour index 4, past the end of the image's 4-colour palette"},
      {"interlaced: a cell of mixed colours",
       [&](const std::string& path) {
         std::vector<uint32_t> pixels(48 * 36, 0xFF000000);
         // Index 1121 is pixel (17, 23). Adam7 brings this cell's rows 21 and 23 in pass 7 and row
         // 22 in passes 5 and 6, so its pixels do not arrive together.
         pixels[(7 * 3 + 2) * 48 + 5 * 3 + 2] = 0xFFFFFFFF;  // the last pixel of cell (5, 7)
         WriteArgbPng(path, 48, 36, pixels, true);
       },
       3, "mixed colours #000000 and #FFFFFF in the cell at column 5, row 7"},
      {"a declared size that fits no scale, refused before decoding",
       [&](const std::string& path) {
         WriteArgbPng(path, 16, 12, PictureArgb(picture, 1));
         // 4000 is 16 x 250, but 12 x 250 is 3000, one row less than 3001. The data is still that
         // of a 16 x 12 image, so decoding would run out of it; the size message shows that the
         // header is judged first.
         WriteFileOrDie(path, WithDeclaredSize(ReadFileOrDie(path), 4000, 3001));
       },
       0, "4000 x 3001 pixels, not 16 x 12 cells of N x N pixels"},
      {"cells larger than the largest scale",
       [&](const std::string& path) {
         WriteArgbPng(path, 16, 12, PictureArgb(picture, 1));
         // 257 is one more than the largest scale. Both sides fit it exactly, so only the limit
         // can refuse the image.
         WriteFileOrDie(path, WithDeclaredSize(ReadFileOrDie(path), 16 * 257, 12 * 257));
       },
       0, "4112 x 3084 pixels: cells larger than 256 x 256 pixels"},
      {"not a PNG image",
       [&](const std::string& path) { WriteFileOrDie(path, "GIF89a, not a PNG at all"); },
       0, "not a PNG image"},
  };
  ScopedTempDir folder;
  for (const RefusedImage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("in.png");
    c.write(path);
    // Filled beforehand, so the comparison at the end catches a refusal that had already written
    // some cells.
    ObjectImage nines;
    nines.fill(9);
    ObjectImage image = nines;
    Failure failure;
    EXPECT_FALSE(ImportPng(path, c.scale, &image, &failure));
    EXPECT_EQ(failure.step, Step::kRefused);
    EXPECT_EQ(failure.path, path);
    EXPECT_EQ(failure.error, 0);
    EXPECT_EQ(failure.detail, c.expected);
    EXPECT_EQ(image, nines);  // untouched
  }
}

TEST(ImportPng, TakesPaletteAndInterlacedImages) {
  ScopedTempDir folder;
  const ObjectImage picture = PalettePictures()[1];
  Failure error;
  ObjectImage image{};

  WriteArgbPng(folder.File("adam7.png"), 48, 36, PictureArgb(picture, 3), true);
  ASSERT_TRUE(ImportPng(folder.File("adam7.png"), 0, &image, &error)) << error;
  EXPECT_EQ(image, picture);

  // a palette of its own order, shorter than 16, every index within it
  const std::vector<uint32_t> reversed = {0xFFFFFF, 0xFFFF55, 0xFF55FF, 0xFF5555, 0x55FFFF,
                                          0x55FF55, 0x5555FF, 0x555555};
  std::vector<uint8_t> indices(16 * 12);
  ObjectImage expected{};
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 16; ++column) {
      // 3 has no factor in common with 8, so each row uses all eight entries. The palette runs
      // from colour 15 down to 8, so entry 7, 0x555555, must come back as 15 - 7 = 8.
      const int entry = (column * 3 + row) % 8;
      indices[row * 16 + column] = static_cast<uint8_t>(entry);
      expected[CellIndex(column, row)] = 15 - entry;
    }
  }
  WritePalettePng(folder.File("short.png"), 16, 12, reversed, indices);
  image = {};
  ASSERT_TRUE(ImportPng(folder.File("short.png"), 1, &image, &error)) << error;
  EXPECT_EQ(image, expected);
}

// An image another editor saved as RGBA with its transparent pixels
// cleared to #00000000: export's record of the transparent colour brings
// them back, whether it stands before the image data, as export writes it,
// or after it, where ImageMagick moves text chunks. A record whose
// checksum is wrong names nothing, wherever it stands.
TEST(ImportPng, TransparentColourRecordedBeforeOrAfterThePixels) {
  ScopedTempDir folder;
  ObjectImage picture{};
  for (int column = 0; column < kImageColumns; ++column) {
    // Colour 13 stands where column + row is 13, which gives 12 cells, one in each row.
    for (int row = 0; row < kImageRows; ++row) picture[CellIndex(column, row)] = (column + row) % 16;
  }
  // What the import gives when the cleared pixels are taken as colour 0 and not as 13.
  ObjectImage blackened = picture;
  const int clear_cells = static_cast<int>(std::count(picture.begin(), picture.end(), 13));
  for (int32_t& cell : blackened) {
    if (cell == 13) cell = 0;
  }
  // Without a cell of colour 13, picture and blackened would be equal and the cases could not tell
  // them apart.
  ASSERT_GT(clear_cells, 0);
  std::vector<uint32_t> argb = PictureArgb(picture, 2);
  for (uint32_t& pixel : argb) {
    // Colour and alpha both go, so only the text chunk can still say that these cells were 13.
    if (pixel == PaletteArgb(13)) pixel = 0x00000000;
  }
  WriteArgbPng("cleared.png", 32, 24, argb);
  const std::string cleared = ReadFileOrDie("cleared.png");
  const std::string key = "objedit transparent";
  const auto damaged = [&](std::string png) {
    // the checksum follows the type and the 22 bytes of "objedit transparent\0" "13"
    const size_t type = png.find("tEXt" + key);
    EXPECT_NE(type, std::string::npos);
    // 4 type bytes and 22 data bytes lead from type to the first checksum byte. One flipped bit
    // makes the checksum wrong while the keyword and value stay readable.
    png[type + 4 + 22] = static_cast<char>(png[type + 4 + 22] ^ 0x01);
    return png;
  };
  const struct {
    const char* what;
    std::string png;
    int transparent;  // --transparent, or -1
    const ObjectImage& expected;
    int own_colour;   // cells whose cleared pixels were taken as their own colour
  } cases[] = {
      {"recorded before the pixels", WithKeywordText(cleared, key, "13"), -1, picture, 0},
      {"recorded after the pixels", WithKeywordText(cleared, key, "13", true), -1, picture, 0},
      {"recorded after the pixels, a colour given", WithKeywordText(cleared, key, "13", true), 0,
       blackened, 0},
      {"recorded before, its checksum wrong", damaged(WithKeywordText(cleared, key, "13")), -1,
       blackened, clear_cells},
      {"recorded after, its checksum wrong", damaged(WithKeywordText(cleared, key, "13", true)),
       -1, blackened, clear_cells},
      {"not recorded", cleared, -1, blackened, clear_cells},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileOrDie("in.png", c.png);
    PictureImport how;
    // A colour given here wins over the record: with 0 given, the recorded 13 is ignored, the
    // cleared cells come back as 0, and none is counted as taken for its own colour.
    how.transparent = c.transparent;
    ObjectImage image{};
    Failure failure;
    // Starts at -1, which no case expects, so a count the import never wrote fails the comparison.
    int own_colour = -1;
    ASSERT_TRUE(ImportPictures("in.png", how, &image, nullptr, &failure, &own_colour)) << failure;
    EXPECT_EQ(image, c.expected);
    EXPECT_EQ(own_colour, c.own_colour);
  }
}

// The largest size allowed, declared by a file of a few hundred bytes:
// refused for its missing data without holding the image in memory, which
// the address-space limit would not allow.
TEST(ImportPng, LargestSizeWithoutItsDataInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
#else
  ScopedTempDir folder;
  WriteArgbPng("in.png", 16, 12, PictureArgb(PalettePictures()[0], 1));
  // 4096 x 3072 is 16 x 256 by 12 x 256, exactly the largest scale, so the size check lets it pass
  // and the decoder has to find the data missing.
  WriteFileOrDie("in.png", WithDeclaredSize(ReadFileOrDie("in.png"), 4096, 3072));
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  // ulimit -v counts in KiB, so the limit is 64 MiB. It binds the shell and the program that exec
  // puts in its place, not the test process. $0 is the argument after the script, the path of
  // objtool.
  const ProgramRun run = RunProgram(
      {"sh", "-c", "ulimit -v 65536 && exec \"$0\" import wall in.png", ObjtoolPath()},
      folder.path());
  EXPECT_EQ(run.exit_code(), 1);
  // rfind with position 0 can match only at the start, so this tests how the message begins and
  // leaves the reason in the brackets open.
  EXPECT_EQ(run.err.rfind("objtool: in.png: damaged PNG image (", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(WorkedExample()));
#endif
}

// A valid image with a text chunk far larger than the address-space limit,
// before and after the image data: the chunk is skipped, never held, so
// the picture is imported.
TEST(ImportPng, LargeTextChunksAreSkippedNotHeld) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
#else
  for (const bool after_data : {false, true}) {
    SCOPED_TRACE(after_data ? "after the image data" : "before the image data");
    ScopedTempDir folder;
    WriteArgbPng("in.png", 16, 12, PictureArgb(PalettePictures()[2], 1));
    // 96 MiB of text against a limit of 64 MiB. The chunk is built in the test process, which the
    // limit does not touch.
    WriteFileOrDie("in.png", WithTextChunk(ReadFileOrDie("in.png"), 96u << 20, after_data));
    WriteFileOrDie("objects", StoreText(WorkedExample()));
    const ProgramRun run = RunProgram(
        {"sh", "-c", "ulimit -v 65536 && exec \"$0\" import wall in.png", ObjtoolPath()},
        folder.path());
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    StorePictures expected = WorkedExample();
    // The import names wall, which is picture 0, so the other two must keep their cells.
    expected[0] = PalettePictures()[2];
    EXPECT_EQ(ReadFileOrDie("objects"), StoreText(expected));
  }
#endif
}

TEST(ImportPng, DamagedAndMissingFiles) {
  ScopedTempDir folder;
  Failure failure;
  ObjectImage image{};
  EXPECT_FALSE(ImportPng("missing.png", 0, &image, &failure));
  EXPECT_EQ(failure.step, Step::kOpen);
  EXPECT_EQ(failure.path, "missing.png");
  EXPECT_EQ(failure.error, ENOENT);

  // a folder opens, but cannot be read
  ASSERT_EQ(mkdir("folder.png", 0755), 0);
  EXPECT_FALSE(ImportPng("folder.png", 0, &image, &failure));
  EXPECT_EQ(failure.step, Step::kRead);
  EXPECT_EQ(failure.path, "folder.png");
  EXPECT_EQ(failure.error, EISDIR);

  std::string error;
  ASSERT_TRUE(WritePicturePng("whole.png", PalettePictures(), 0, 1, &error)) << error;
  const std::string whole = ReadFileOrDie("whole.png");
  // The first half still begins with the PNG signature, so the file is taken for a PNG and refused
  // as damaged, not as another kind of file.
  WriteFileOrDie("cut.png", whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(ImportPng("cut.png", 0, &image, &failure));
  EXPECT_EQ(failure.step, Step::kRefused);
  EXPECT_EQ(failure.path, "cut.png");
  EXPECT_EQ(failure.detail.rfind("damaged PNG image (", 0), 0u) << failure;
}

// A channel whose 16-bit value repeats one byte, like 0xAAAA, fits in two digits. One channel that
// does not, be it colour or alpha, puts all of them at four digits, as 0xAAAB and 0x1234 show. An
// alpha of 0xFFFF is left out of the name.
TEST(ColourName, EightAndSixteenBitWithAlpha) {
  EXPECT_EQ(ColourName(0xAAAA, 0x5555, 0x0000, 0xFFFF), "#AA5500");
  EXPECT_EQ(ColourName(0xAAAA, 0x5555, 0x0000, 0x8080), "#AA550080");
  EXPECT_EQ(ColourName(0xAAAB, 0x5555, 0x0000, 0xFFFF), "#AAAB55550000");
  EXPECT_EQ(ColourName(0xAAAA, 0x5555, 0x0000, 0x1234), "#AAAA555500001234");
}

}  // namespace
