#include "image/png_file.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "files/replace_file.h"
#include "image/palette.h"

namespace {

// Everything a libpng error may jump across: plain data only.
struct PngWrite {
  int fd = -1;
  int write_errno = 0;  // of the write() that failed
  char message[256] = "";
  unsigned char buffer[1 << 16];
  size_t used = 0;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(write->message, sizeof write->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool Drain(PngWrite* out) {
  size_t done = 0;
  while (done < out->used) {
    const ssize_t n = ::write(out->fd, out->buffer + done, out->used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out->write_errno = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  out->used = 0;
  return true;
}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngWrite*>(png_get_io_ptr(png));
  while (length > 0) {
    if (out->used == sizeof out->buffer && !Drain(out)) png_error(png, "write failed");
    const size_t part = std::min(length, sizeof out->buffer - out->used);
    std::memcpy(out->buffer + out->used, data, part);
    out->used += part;
    data += part;
    length -= part;
  }
}

void OnPngFlush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor may be
// made between setjmp and the end of this function.
bool WriteRows(PngWrite* out, int width, int height, const png_color* colours, int palette_size,
               const std::vector<png_byte>& alphas, const RowSource& rows, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, out, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, palette_size);
  // which entry is transparent, also in words that survive an editor
  // that turns the image into RGBA and clears its transparent pixels
  char key[] = "objedit transparent";
  char index[16];
  png_text text{};
  if (!alphas.empty()) {
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    std::snprintf(index, sizeof index, "%d", static_cast<int>(alphas.size()) - 1);
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = index;
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    rows(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return Drain(out);
}

}  // namespace

bool WriteIndexedPngTo(int fd, int width, int height, int palette_size, const RowSource& rows,
                       const std::string& shown, Failure* failure, int clear_index) {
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
  std::vector<png_byte> row(static_cast<size_t>(width));
  auto out = std::make_unique<PngWrite>();
  out->fd = fd;
  if (WriteRows(out.get(), width, height, colours.data(), palette_size, alphas, rows,
                row.data())) {
    return true;
  }
  *failure = out->write_errno != 0
                 ? MakeFailure(Step::kWrite, shown, out->write_errno)
                 : MakeFailure(Step::kImage, shown, 0,
                               out->message[0] ? out->message : "out of memory");
  return false;
}

bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     int palette_size, Failure* failure, int clear_index) {
  // a new file beside the old one, renamed over it only when complete, so
  // that a failure leaves whatever stood at `path` as it was
  const size_t slash = path.rfind('/');
  ReplaceOptions options;
  options.prefix = ReplacementPrefix(path.substr(slash == std::string::npos ? 0 : slash + 1));
  options.mode = 0644;
  FileReplacement file;
  if (!file.Begin(path, path, options, failure)) return false;
  const RowSource rows = [pixels, width](int y, uint8_t* row) {
    std::memcpy(row, pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width));
  };
  return WriteIndexedPngTo(file.fd(), width, height, palette_size, rows, path, failure,
                           clear_index) &&
         file.Commit(failure);
}
