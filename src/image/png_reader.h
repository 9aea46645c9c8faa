// Reads any PNG image as 16-bit RGBA samples, whatever its colour type and
// depth, so that colours can be compared exactly. The pixels are handed
// over row by row as they are decoded, so that memory stays a few rows
// whatever the image's size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/failure.h"

// Decides from the image's size, before its pixels are read, whether to go
// on; when not it sets *why.
using SizeCheck = std::function<bool(uint32_t width, uint32_t height, std::string* why)>;

// `count` pixels of row `y`, at x = x0, x0 + dx, ...: red, green, blue and
// alpha each, 0 to 65535. A plain image gives each row once, whole; an
// interlaced one gives the rows of its seven passes, each a part of a row.
using RowSink = std::function<void(uint32_t y, uint32_t x0, uint32_t dx, uint32_t count,
                                   const uint16_t* rgba)>;

// `path` "-" reads standard input, which is left open.
// False with *failure when the file cannot be opened or read (Step::kOpen,
// Step::kRead with errno), or it is refused (Step::kRefused, the detail
// saying why): it is not a PNG image or a damaged one, its size is
// refused, or a pixel of a palette image has an index past the palette's
// end.
// *clear_index (if given) is the palette index that an "objedit
// transparent" text chunk names (as export writes one with a transparent
// colour), or -1; known only once the whole image is read, since the chunk
// may stand before the pixels, as export writes it, or after them, where
// other editors put their text chunks. A chunk whose checksum is wrong
// names nothing.
bool ReadPngRows(const std::string& path, const SizeCheck& accept_size, const RowSink& sink,
                 Failure* failure, int* clear_index = nullptr);
