/*
 * Decodes a PNG with libpng into one layout, four 16-bit samples per pixel, whatever the file
 * holds. ReadPngRgba16 checks the signature, reads the header, asks the caller about the size and
 * only then allocates and reads the pixels. A libpng error jumps back into ReadHeader or ReadRows,
 * which return false with the reason left in PngRead. Each way out after the file is open goes
 * through Finish.
 */
#include "tools/png_reader.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Everything a libpng error may jump across: plain data only.
struct PngRead {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  // libpng requires that an error handler does not return, so control goes back to the latest
  // setjmp.
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to standard error.
void OnPngWarning(png_structp, png_const_charp) {}

// Reads the header and asks libpng for 16-bit RGBA rows.
bool ReadHeader(PngRead* read, png_uint_32* width, png_uint_32* height) {
  // The jump target must be a function still running, so ReadHeader and ReadRows each set their
  // own. Neither holds an object with a destructor that the jump would skip.
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_init_io(read->png, read->file);
  // The caller has already read the 8 signature bytes from the file.
  png_set_sig_bytes(read->png, 8);
  png_read_info(read->png, read->info);
  *width = png_get_image_width(read->png, read->info);
  *height = png_get_image_height(read->png, read->info);
  const int colour_type = png_get_color_type(read->png, read->info);
  const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) ||
                         png_get_valid(read->png, read->info, PNG_INFO_tRNS);
  png_set_expand_16(read->png);  // palette, low-bit grey and tRNS as well
  png_set_gray_to_rgb(read->png);
  // Adds an opaque fourth sample; an image with alpha or tRNS already gets one from its own data.
  if (!has_alpha) png_set_filler(read->png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(read->png);
  // Must follow all the png_set calls: it applies them to the row size that png_get_rowbytes
  // reports.
  png_read_update_info(read->png, read->info);
  return true;
}

bool ReadRows(PngRead* read, png_bytepp rows) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_read_image(read->png, rows);
  // Reads on past the pixels, so damage in the chunks after them also fails the import.
  png_read_end(read->png, nullptr);
  return true;
}

// Closes what was opened.
void Finish(PngRead* read) {
  if (read->png) png_destroy_read_struct(&read->png, read->info ? &read->info : nullptr, nullptr);
  if (read->file) std::fclose(read->file);
}

}  // namespace

bool ReadPngRgba16(const std::string& path, const SizeCheck& accept_size, RgbaImage* image,
                   std::string* error) {
  PngRead read;
  read.file = std::fopen(path.c_str(), "rb");
  if (!read.file) {
    *error = "could not open " + path + ": " + std::strerror(errno);
    return false;
  }
  png_byte signature[8];
  const size_t got = std::fread(signature, 1, sizeof signature, read.file);
  if (got != sizeof signature && std::ferror(read.file)) {
    *error = "could not read " + path + ": " + std::strerror(errno);
    Finish(&read);
    return false;
  }
  if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    *error = path + ": not a PNG image";
    Finish(&read);
    return false;
  }
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnPngError, OnPngWarning);
  if (read.png) read.info = png_create_info_struct(read.png);
  if (!read.png || !read.info) {
    *error = path + ": out of memory for the PNG reader";
    Finish(&read);
    return false;
  }

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadHeader(&read, &width, &height)) {
    *error = path + ": damaged PNG image (" + read.message + ")";
    Finish(&read);
    return false;
  }
  std::string why;
  if (!accept_size(width, height, &why)) {
    *error = path + ": " + why;
    Finish(&read);
    return false;
  }
  // Four samples of two bytes make 8 bytes a pixel; the row pointers below rely on it, and a
  // longer row would run over the next.
  if (png_get_rowbytes(read.png, read.info) != static_cast<size_t>(width) * 8) {
    *error = path + ": PNG image of an unexpected layout";
    Finish(&read);
    return false;
  }

  // Both vectors belong to this function and not to ReadRows, so they are still destroyed normally
  // after a libpng error. The cast makes the product a size_t: 128 x 96 pixels take 98304 bytes.
  std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 8);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = bytes.data() + static_cast<size_t>(y) * width * 8;
  const bool ok = ReadRows(&read, rows.data());
  if (!ok) *error = path + ": damaged PNG image (" + read.message + ")";
  Finish(&read);
  if (!ok) return false;

  // libpng gives 16-bit samples most significant byte first
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < image->samples.size(); ++i) {
    // Bytes 0x12 0x34 become 0x1234 on any machine, whatever its own byte order.
    image->samples[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  }
  return true;
}
