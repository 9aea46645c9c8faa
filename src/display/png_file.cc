#include "display/png_file.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"

namespace {

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's own text stays off standard error: the caller says what failed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng reports errors by longjmp, so nothing with a destructor may live
// between setjmp and the end of this function.
bool WriteRows(FILE* file, int width, int height, const uint8_t* pixels, const png_color* colours,
               int palette_size, const std::vector<png_byte>& alphas) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, palette_size);
  if (!alphas.empty())
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     int palette_size, std::string* error, int clear_index) {
  std::vector<png_color> colours(palette_size);
  for (int i = 0; i < palette_size; ++i) {
    const uint32_t argb = PaletteArgb(i);
    colours[i] = png_color{static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                           static_cast<png_byte>(argb)};
  }
  // opaque entries after the clear one need no alpha of their own
  std::vector<png_byte> alphas;
  if (clear_index >= 0 && clear_index < palette_size) {
    alphas.assign(clear_index + 1, 255);
    alphas[clear_index] = 0;
  }
  // a new file beside the old one, renamed over it only when complete, so
  // that a failure leaves whatever stood at `path` as it was
  const std::string fresh = path + ".new-" + std::to_string(getpid());
  FILE* file = std::fopen(fresh.c_str(), "wbx");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteRows(file, width, height, pixels, colours.data(), palette_size, alphas);
  if (!ok) *error = path + ": cannot write the PNG image";
  if (std::fclose(file) != 0 && ok) {
    *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(fresh.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(fresh.c_str());  // only the file made here
  return ok;
}
