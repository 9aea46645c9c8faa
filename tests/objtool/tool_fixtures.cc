/*
 * Builds the stores, PNG files and program runs that the objtool tests compare. Each of the four
 * PNG writers packs its pixels into bytes in PNG sample order and hands them to WriteBytes, which
 * opens the file and lets WritePng drive libpng; ReadRawPng goes the other way through ReadPng.
 * The With functions edit the bytes of a finished PNG in memory and compute the chunk checksum
 * last, since it covers bytes they have just written. Failed PNG reads and writes are reported to
 * GoogleTest, while RunOnTerminal returns false when it cannot start.
 */
#include "objtool/tool_fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "image/palette.h"

StorePictures WorkedExample() {
  StorePictures pictures{};
  pictures[0][CellIndex(1, 0)] = 4;
  return pictures;
}

StorePictures PalettePictures() {
  StorePictures pictures;
  // Each formula reaches all 16 values: 5 has no factor in common with 16, and i / 3 moves on by
  // one every three cells. At cell 0 the pictures hold 0, 7 and 2.
  for (int i = 0; i < kImageCells; ++i) {
    pictures[0][i] = i % 16;
    pictures[1][i] = (i / 3 + 7) % 16;
    pictures[2][i] = (i * 5 + 2) % 16;
  }
  return pictures;
}

std::string ObjtoolPath() { return OBJTOOL_PATH; }

ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder) {
  return RunToolWithEnv({}, args, folder);
}

ToolRun RunToolWithEnv(const std::vector<std::string>& env, const std::vector<std::string>& args,
                       const std::string& folder) {
  std::vector<std::string> argv;
  // With no variables the program is started directly; with A=1 the command becomes env A=1
  // objtool and then args, so env's own arguments must come first.
  if (!env.empty()) {
    argv.push_back("env");
    argv.insert(argv.end(), env.begin(), env.end());
  }
  argv.push_back(OBJTOOL_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramRun program = RunProgram(argv, folder);
  ToolRun run;
  run.exit_code = program.exit_code();
  run.out = std::move(program.out);
  run.err = std::move(program.err);
  return run;
}

ProgramRun Shell(const std::string& script, const std::string& folder) {
  return RunProgram({"env", "OBJTOOL=" + ObjtoolPath(), "sh", "-c", script}, folder);
}

bool RunOnTerminal(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string& folder, TerminalRun* result) {
  // O_NOCTTY keeps this from becoming the test process's controlling terminal, and O_CLOEXEC keeps
  // the master out of the program, which would otherwise hold both ends of its own terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
    close(master);
    return false;
  }
  // Copied because ptsname returns a static buffer that a later call may overwrite.
  const std::string slave_name = ptsname(master);
  std::vector<std::string> argv = {"env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(ObjtoolPath());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // The pointers lead into argv's own strings, so argv must not change between here and execvp.
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(master);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(master);
    return false;
  }
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    // The copies dup2 makes do not carry O_CLOEXEC, so they survive execvp while the pipe's own
    // descriptors close. Standard input stays the one inherited from the test.
    if (slave < 0 || dup2(slave, STDOUT_FILENO) < 0 || dup2(err_pipe[1], STDERR_FILENO) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execvp(pointers[0], pointers.data());
    // Reached only when execvp fails. _exit skips the exit handlers and unflushed stdio buffers
    // that fork copied from the test process.
    _exit(127);
  }
  // While the parent held this write end, reading the pipe would never reach its end.
  close(err_pipe[1]);
  // Both streams are drained before the wait: a program that filled the pipe or the terminal's
  // buffer would block, and waitpid with it.
  ReadBothToTheEnd(master, &result->screen, err_pipe[0], &result->err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

namespace {

// Writes rows of the given layout; plain data only across libpng's longjmp.
bool WritePng(FILE* file, int width, int height, int depth, int colour_type, png_bytepp rows,
              bool interlaced, const std::vector<png_color>& palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in any libpng call below jumps back here with a nonzero value, so this one branch
  // frees the structs for all of them. png and info are not changed after setjmp, so both still
  // hold their values then.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, depth, colour_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // fixtures may hold indices past the palette's end, which libpng would refuse
    png_set_check_for_invalid_index(png, 0);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WriteBytes(const std::string& path, int width, int height, int depth, int colour_type,
                std::vector<png_byte>& bytes, size_t row_bytes, bool interlaced = false,
                const std::vector<png_color>& palette = {}) {
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = bytes.data() + y * row_bytes;
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  const bool ok =
      WritePng(file, width, height, depth, colour_type, rows.data(), interlaced, palette);
  // Closed before ok is looked at, so the file is closed after a libpng error too. These
  // assertions end only WriteBytes; the writer that called it returns normally.
  ASSERT_EQ(std::fclose(file), 0);
  ASSERT_TRUE(ok) << "could not write " << path;
}

bool ReadPng(FILE* file, RawPng* raw, std::vector<png_byte>* bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  raw->width = static_cast<int>(png_get_image_width(png, info));
  raw->height = static_cast<int>(png_get_image_height(png, info));
  raw->bit_depth = png_get_bit_depth(png, info);
  raw->colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_get_tRNS(png, info, &alphas, &alpha_count, nullptr);
  if (png_get_PLTE(png, info, &colours, &count)) {
    for (int i = 0; i < count; ++i) {
      // tRNS may list fewer alphas than the palette has entries, and the rest are opaque: with a
      // single alpha of 0, entry 1 gets 0xFF.
      const uint32_t alpha = i < alpha_count ? alphas[i] : 0xFF;
      raw->palette.push_back(alpha << 24 | colours[i].red << 16 | colours[i].green << 8 |
                             colours[i].blue);
    }
  }
  const size_t row_bytes = png_get_rowbytes(png, info);
  bytes->resize(row_bytes * raw->height);
  for (int y = 0; y < raw->height; ++y) png_read_row(png, bytes->data() + y * row_bytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

void WriteArgbPng(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, bool interlaced) {
  std::vector<png_byte> bytes;
  for (uint32_t argb : pixels) {
    // PNG stores red, green, blue, alpha, so 0x80AA0000 becomes the bytes AA 00 00 80.
    bytes.push_back(static_cast<png_byte>(argb >> 16));
    bytes.push_back(static_cast<png_byte>(argb >> 8));
    bytes.push_back(static_cast<png_byte>(argb));
    bytes.push_back(static_cast<png_byte>(argb >> 24));
  }
  WriteBytes(path, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, bytes, width * 4u, interlaced);
}

void WriteRgb16Png(const std::string& path, int width, int height,
                   const std::vector<uint16_t>& samples) {
  std::vector<png_byte> bytes;
  for (uint16_t s : samples) {
    // PNG stores 16-bit samples high byte first: 0xAAAB gives AA, then AB.
    bytes.push_back(static_cast<png_byte>(s >> 8));
    bytes.push_back(static_cast<png_byte>(s));
  }
  WriteBytes(path, width, height, 16, PNG_COLOR_TYPE_RGB, bytes, width * 6u);
}

void WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels) {
  std::vector<png_byte> bytes(pixels.begin(), pixels.end());
  WriteBytes(path, width, height, 8, PNG_COLOR_TYPE_GRAY, bytes, width);
}

void WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices,
                     bool interlaced) {
  std::vector<png_color> colours;
  for (uint32_t argb : palette) {
    colours.push_back(png_color{static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                                static_cast<png_byte>(argb)});
  }
  std::vector<png_byte> bytes(indices.begin(), indices.end());
  WriteBytes(path, width, height, 8, PNG_COLOR_TYPE_PALETTE, bytes, width, interlaced, colours);
}

namespace {

uint32_t Crc32(const std::string& bytes, size_t from, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < from + size; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    // 0u - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::string* bytes, size_t at, uint32_t value) {
  // The shifts run 24, 16, 8, 0, so 4000 becomes 00 00 0F A0. The four bytes must already exist,
  // as they are overwritten.
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

std::string WithDeclaredSize(std::string png, uint32_t width, uint32_t height) {
  // the signature (8), IHDR's length and type (8), then width and height
  PutBigEndian(&png, 16, width);
  PutBigEndian(&png, 20, height);
  PutBigEndian(&png, 29, Crc32(png, 12, 17));  // over the type and the 13 data bytes
  return png;
}

std::string WithTextChunk(std::string png, size_t length, bool after_data) {
  // 12 bytes frame the data: length, type and checksum, 4 each. length counts the keyword and its
  // zero, so it must be at least 8.
  std::string chunk(12 + length, 'x');
  PutBigEndian(&chunk, 0, static_cast<uint32_t>(length));
  chunk.replace(4, 12, std::string("tEXtComment\0", 12));  // the type, a keyword and its end
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.data() + 4),
                          static_cast<uInt>(length + 4));
  PutBigEndian(&chunk, 8 + length, static_cast<uint32_t>(crc));
  // after the signature and IHDR (8 + 25 bytes), or before IEND (its last 12)
  png.insert(after_data ? png.size() - 12 : 33, chunk);
  return png;
}

std::string WithKeywordText(std::string png, const std::string& keyword, const std::string& text,
                            bool after_data) {
  // The zero is built by count because a plain "\0" literal would be taken as an empty string.
  // "objedit transparent" and "13" give 19 + 1 + 2 = 22 bytes, so the checksum goes to offset 30
  // of a 34-byte chunk.
  const std::string data = keyword + std::string(1, '\0') + text;
  std::string chunk(12 + data.size(), '\0');
  PutBigEndian(&chunk, 0, static_cast<uint32_t>(data.size()));
  chunk.replace(4, 4 + data.size(), "tEXt" + data);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.data() + 4),
                          static_cast<uInt>(data.size() + 4));
  PutBigEndian(&chunk, 8 + data.size(), static_cast<uint32_t>(crc));
  // after the signature and IHDR (8 + 25 bytes), or before IEND (its last 12)
  png.insert(after_data ? png.size() - 12 : 33, chunk);
  return png;
}

RawPng ReadRawPng(const std::string& path) {
  RawPng raw;
  std::vector<png_byte> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return raw;
  }
  const bool ok = ReadPng(file, &raw, &bytes);
  std::fclose(file);
  if (!ok) {
    ADD_FAILURE() << "cannot read " << path << " as a PNG";
    return raw;
  }
  // At 8 bits an index, a row is exactly width bytes, so the decoded bytes already are the pixels.
  // For other formats pixels stays empty.
  if (raw.bit_depth == 8 && raw.colour_type == PNG_COLOR_TYPE_PALETTE) raw.pixels = bytes;
  return raw;
}

std::vector<uint32_t> PictureArgb(const ObjectImage& image, int scale) {
  const int width = kImageColumns * scale;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * kImageRows * scale);
  for (int y = 0; y < kImageRows * scale; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division maps each block of scale x scale pixels to one cell: at scale 3, pixel
      // (7, 4) takes cell (2, 1). scale must be at least 1.
      pixels[static_cast<size_t>(y) * width + x] =
          PaletteArgb(image[CellIndex(x / scale, y / scale)]);
    }
  }
  return pixels;
}
