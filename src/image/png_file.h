// Indexed PNG images in the default palette: objtool's export streams one
// to any file descriptor row by row; the screenshots and icons write one
// from a whole screen of indices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/failure.h"

// Fills the palette indices of row y.
using RowSource = std::function<void(int y, uint8_t* row)>;

// Writes width x height pixels, one row at a time so that the whole image
// is never in memory, as an 8-bit indexed PNG whose palette holds the first
// `palette_size` default colours; with a `clear_index` below
// `palette_size`, that entry is fully transparent, and a text chunk
// "objedit transparent" holds its index (ReadPngRows reads it back). False
// with *failure
// (Step::kWrite with errno, or Step::kImage), which names `shown`; libpng
// prints nothing.
bool WriteIndexedPngTo(int fd, int width, int height, int palette_size, const RowSource& rows,
                       const std::string& shown, Failure* failure, int clear_index = -1);

// The same from width x height indices, row after row, into the file at
// `path`: a new file beside it, renamed over it only when complete, so that
// a failure leaves what stood there. False with *failure.
bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     int palette_size, Failure* failure, int clear_index = -1);
