#include "image/png_reader.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The chunks as libpng reads them past: the small "objedit transparent"
// text chunk export writes is taken from the stream on its way, so that
// libpng itself skips every text chunk, of any size, without holding it.
struct ChunkWatch {
  unsigned char header[8];  // length and type of the chunk coming
  size_t header_bytes = 0;
  uint32_t data_left = 0;   // of the chunk's data
  uint32_t crc_left = 0;    // of its checksum
  uint32_t crc = 0;         // the checksum read
  bool capturing = false;   // a tEXt chunk small enough to look at
  char text[64];
  uint32_t text_bytes = 0;
  int clear_index = -1;     // what a complete "objedit transparent" chunk says
};

// Everything a libpng error may jump across: plain data only.
struct PngRead {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  ChunkWatch watch;
};

// The index an "objedit transparent" text names (its keyword, a zero byte
// and 0 to 255 in decimal), or -1.
int TransparentIndex(const char* text, uint32_t size) {
  static const char kKey[] = "objedit transparent";
  const uint32_t key = sizeof kKey;  // with its zero byte
  if (size <= key || size > key + 3 || std::memcmp(text, kKey, key) != 0) return -1;
  int index = 0;
  for (uint32_t i = key; i < size; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    index = index * 10 + (text[i] - '0');
  }
  return index <= 255 ? index : -1;
}

// Follows the chunks in `bytes`, the next ones read after the signature.
void Watch(ChunkWatch* watch, const unsigned char* bytes, size_t size) {
  for (size_t i = 0; i < size;) {
    if (watch->header_bytes < 8) {
      watch->header[watch->header_bytes++] = bytes[i++];
      if (watch->header_bytes < 8) continue;
      const unsigned char* h = watch->header;
      watch->data_left = uint32_t{h[0]} << 24 | uint32_t{h[1]} << 16 | uint32_t{h[2]} << 8 | h[3];
      watch->crc_left = 4;
      watch->capturing =
          std::memcmp(h + 4, "tEXt", 4) == 0 && watch->data_left <= sizeof watch->text;
      watch->text_bytes = 0;
    } else if (watch->data_left > 0) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(watch->data_left, size - i));
      if (watch->capturing) std::memcpy(watch->text + watch->text_bytes, bytes + i, n);
      watch->text_bytes += n;
      watch->data_left -= n;
      i += n;
    } else {
      watch->crc = watch->crc << 8 | bytes[i++];
      if (--watch->crc_left > 0) continue;
      // the whole chunk is past; a damaged one says nothing
      if (watch->capturing) {
        uLong crc = crc32(0L, watch->header + 4, 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(watch->text), watch->text_bytes);
        const int index = TransparentIndex(watch->text, watch->text_bytes);
        if (index >= 0 && crc == watch->crc) watch->clear_index = index;
      }
      watch->header_bytes = 0;
    }
  }
}

// libpng's reads, from the file, through the watch.
void ReadWatched(png_structp png, png_bytep bytes, png_size_t size) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (std::fread(bytes, 1, size, read->file) != size) png_error(png, "Read Error");
  Watch(&read->watch, bytes, size);
}

// libpng's errors end up in the message of this read, never on stderr.
void OnPngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The layout libpng decodes to.
struct Layout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool palette = false;   // rows of palette indices, one byte each
  bool interlaced = false;
  size_t row_bytes = 0;
};

// Reads the header and asks libpng for 16-bit RGBA rows, or for palette
// indices one byte each, which are checked against the palette here.
bool ReadHeader(PngRead* read, Layout* layout) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_set_read_fn(read->png, read, ReadWatched);
  png_set_sig_bytes(read->png, 8);
  // every chunk but those that make the pixels (IHDR, PLTE, tRNS, IDAT,
  // IEND) is skipped as it is read, a small piece at a time: a text chunk
  // of any size is never held in memory
  png_set_keep_unknown_chunks(read->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(read->png, read->info);
  layout->width = png_get_image_width(read->png, read->info);
  layout->height = png_get_image_height(read->png, read->info);
  layout->interlaced = png_get_interlace_type(read->png, read->info) != PNG_INTERLACE_NONE;
  const int colour_type = png_get_color_type(read->png, read->info);
  layout->palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (layout->palette) {
    png_set_packing(read->png);
  } else {
    const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) ||
                           png_get_valid(read->png, read->info, PNG_INFO_tRNS);
    png_set_expand_16(read->png);  // low-bit grey and tRNS as well
    png_set_gray_to_rgb(read->png);
    if (!has_alpha) png_set_filler(read->png, 0xFFFF, PNG_FILLER_AFTER);
  }
  // no interlace handling: the passes come as they are, a part of a row each
  png_read_update_info(read->png, read->info);
  layout->row_bytes = png_get_rowbytes(read->png, read->info);
  return true;
}

bool ReadRow(PngRead* read, png_bytep row) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_read_row(read->png, row, nullptr);
  return true;
}

bool ReadEnd(PngRead* read) {
  if (setjmp(png_jmpbuf(read->png))) return false;
  png_read_end(read->png, nullptr);
  return true;
}

// Closes what was opened.
void Finish(PngRead* read) {
  if (read->png) png_destroy_read_struct(&read->png, read->info ? &read->info : nullptr, nullptr);
  if (read->file && read->file != stdin) std::fclose(read->file);
}

// The palette and its transparency as 16-bit RGBA, 256 entries; the
// number of real entries in *count.
std::vector<uint16_t> PaletteRgba(PngRead* read, int* count) {
  std::vector<uint16_t> rgba(256 * 4, 0);
  png_colorp colours = nullptr;
  *count = 0;
  png_get_PLTE(read->png, read->info, &colours, count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_valid(read->png, read->info, PNG_INFO_tRNS)) {
    png_get_tRNS(read->png, read->info, &alpha, &alphas, nullptr);
  }
  for (int i = 0; i < *count; ++i) {
    rgba[i * 4 + 0] = static_cast<uint16_t>(colours[i].red * 257);
    rgba[i * 4 + 1] = static_cast<uint16_t>(colours[i].green * 257);
    rgba[i * 4 + 2] = static_cast<uint16_t>(colours[i].blue * 257);
    rgba[i * 4 + 3] = static_cast<uint16_t>((i < alphas ? alpha[i] : 255) * 257);
  }
  return rgba;
}

}  // namespace

bool ReadPngRows(const std::string& path, const SizeCheck& accept_size, const RowSink& sink,
                 Failure* failure, int* clear_index) {
  const auto refused = [&](const std::string& why) {
    *failure = MakeFailure(Step::kRefused, path, 0, why);
  };
  if (clear_index) *clear_index = -1;
  PngRead read;
  read.file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!read.file) {
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  png_byte signature[8];
  const size_t got = std::fread(signature, 1, sizeof signature, read.file);
  if (got != sizeof signature && std::ferror(read.file)) {
    *failure = MakeFailure(Step::kRead, path, errno);
    Finish(&read);
    return false;
  }
  if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    refused("not a PNG image");
    Finish(&read);
    return false;
  }
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnPngError, OnPngWarning);
  if (read.png) read.info = png_create_info_struct(read.png);
  if (!read.png || !read.info) {
    *failure = MakeFailure(Step::kRead, path, ENOMEM);
    Finish(&read);
    return false;
  }

  Layout layout;
  if (!ReadHeader(&read, &layout)) {
    refused(std::string("damaged PNG image (") + read.message + ")");
    Finish(&read);
    return false;
  }
  std::string why;
  if (!accept_size(layout.width, layout.height, &why)) {
    refused(why);
    Finish(&read);
    return false;
  }
  const size_t pixel_bytes = layout.palette ? 1 : 8;
  if (layout.row_bytes != static_cast<size_t>(layout.width) * pixel_bytes) {
    refused("PNG image of an unexpected layout");
    Finish(&read);
    return false;
  }
  int palette_size = 0;
  const std::vector<uint16_t> palette =
      layout.palette ? PaletteRgba(&read, &palette_size) : std::vector<uint16_t>();

  // the first pixel, in row order, whose index is past the palette
  bool bad_index = false;
  uint32_t bad_x = 0;
  uint32_t bad_y = 0;
  int bad_value = 0;

  std::vector<png_byte> bytes(layout.row_bytes);
  std::vector<uint16_t> rgba(static_cast<size_t>(layout.width) * 4);
  const int passes = layout.interlaced ? 7 : 1;
  bool ok = true;
  for (int pass = 0; pass < passes && ok; ++pass) {
    const uint32_t columns = layout.interlaced ? PNG_PASS_COLS(layout.width, pass) : layout.width;
    const uint32_t rows = layout.interlaced ? PNG_PASS_ROWS(layout.height, pass) : layout.height;
    if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass
    const uint32_t x0 = layout.interlaced ? PNG_COL_FROM_PASS_COL(0, pass) : 0;
    const uint32_t dx = layout.interlaced ? PNG_COL_FROM_PASS_COL(1, pass) - x0 : 1;
    for (uint32_t j = 0; j < rows; ++j) {
      if (!ReadRow(&read, bytes.data())) {
        refused(std::string("damaged PNG image (") + read.message + ")");
        ok = false;
        break;
      }
      const uint32_t y = layout.interlaced ? PNG_ROW_FROM_PASS_ROW(j, pass) : j;
      for (uint32_t i = 0; i < columns; ++i) {
        if (layout.palette) {
          const int index = bytes[i];
          if (index >= palette_size) {
            const uint32_t x = x0 + i * dx;
            if (!bad_index || y < bad_y || (y == bad_y && x < bad_x)) {
              bad_index = true;
              bad_x = x;
              bad_y = y;
              bad_value = index;
            }
          }
          std::memcpy(&rgba[i * 4], &palette[index * 4], 4 * sizeof(uint16_t));
        } else {
          // libpng gives 16-bit samples most significant byte first
          for (int s = 0; s < 4; ++s) {
            rgba[i * 4 + s] =
                static_cast<uint16_t>(bytes[i * 8 + s * 2] << 8 | bytes[i * 8 + s * 2 + 1]);
          }
        }
      }
      // a plain image's first bad index is the first in row order
      if (bad_index && !layout.interlaced) break;
      sink(y, x0, dx, columns, rgba.data());
    }
    if (bad_index && !layout.interlaced) break;
  }
  if (ok && !bad_index && !ReadEnd(&read)) {
    refused(std::string("damaged PNG image (") + read.message + ")");
    ok = false;
  }
  // every chunk up to IEND went past the watch, those after the pixels too
  if (ok && clear_index) *clear_index = read.watch.clear_index;
  Finish(&read);
  if (ok && bad_index) {
    refused("pixel (" + std::to_string(bad_x) + ", " + std::to_string(bad_y) +
            ") has colour index " + std::to_string(bad_value) + ", past the end of the image's " +
            std::to_string(palette_size) + "-colour palette");
    ok = false;
  }
  return ok;
}
