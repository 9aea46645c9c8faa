// Stores, images and program runs that the objtool tests build and compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/run_program.h"

// The worked example: the wall's column 1, row 0 holds 4, all else is 0.
StorePictures WorkedExample();
// Three pictures of palette indices that differ from each other and use
// every one of the 16 colours.
StorePictures PalettePictures();

// The result of running objtool to its end, its two streams apart.
struct ToolRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The objtool binary under test.
std::string ObjtoolPath();

// Runs the objtool binary with `args` in the folder `folder`.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder);
// The same through env(1): `env` holds its arguments, as "NAME=value" or
// "-u", "NAME".
ToolRun RunToolWithEnv(const std::vector<std::string>& env, const std::vector<std::string>& args,
                       const std::string& folder);

// Runs a shell script in `folder` with $OBJTOOL set to the program.
ProgramRun Shell(const std::string& script, const std::string& folder);

// objtool run with standard output on a new pseudo-terminal and standard
// error on a pipe.
struct TerminalRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string screen;  // what reached the terminal
  std::string err;
};

// Runs objtool through env(1), as RunToolWithEnv, on a pseudo-terminal.
// False when no terminal can be had here.
bool RunOnTerminal(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string& folder, TerminalRun* result);

// Writes an 8-bit RGBA PNG of 0xAARRGGBB pixels, row by row.
void WriteArgbPng(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, bool interlaced = false);
// Writes an 8-bit palette PNG with these 0xRRGGBB entries; the indices may
// point past the palette's end.
void WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices,
                     bool interlaced = false);
// The bytes of a PNG with the width and height its header declares
// changed, the header's checksum made right again.
std::string WithDeclaredSize(std::string png, uint32_t width, uint32_t height);
// The bytes of a PNG with an uncompressed text chunk ("tEXt", keyword
// "Comment") of `length` bytes in all put in: before the image data, or
// with `after_data` after it.
std::string WithTextChunk(std::string png, size_t length, bool after_data);
// The bytes of a PNG with a text chunk ("tEXt") of `keyword` and `text`
// put in after the header, before the image data, or with `after_data`
// after it, just before the end chunk, where ImageMagick writes its text.
std::string WithKeywordText(std::string png, const std::string& keyword, const std::string& text,
                            bool after_data = false);
// Writes a 16-bit RGB PNG; three samples per pixel, row by row.
void WriteRgb16Png(const std::string& path, int width, int height,
                   const std::vector<uint16_t>& samples);
// Writes an 8-bit grey PNG.
void WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels);

// A PNG read without any conversion, to see what export wrote.
struct RawPng {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = -1;
  std::vector<uint32_t> palette;  // 0xAARRGGBB per entry, the alpha from tRNS
  std::vector<uint8_t> pixels;    // one byte per pixel, row by row (8-bit images)
};
RawPng ReadRawPng(const std::string& path);

// The ARGB pixels of a picture drawn with cells of scale x scale pixels.
std::vector<uint32_t> PictureArgb(const ObjectImage& image, int scale);
