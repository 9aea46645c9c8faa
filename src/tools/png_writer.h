// Writes an 8-bit indexed PNG in the editor's colours straight to a file
// descriptor, one row at a time, so that the whole image is never in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Fills the palette indices of row y.
using RowSource = std::function<void(int y, uint8_t* row)>;

// Writes width x height pixels whose palette holds the first
// `palette_size` default colours. False with *error: the reason alone
// ("No space left on device"); libpng prints nothing.
bool WriteIndexedPngTo(int fd, int width, int height, int palette_size, const RowSource& rows,
                       std::string* error);
