// Indexed PNG files in the default palette.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height palette indices, row by row, as an 8-bit indexed
// PNG whose palette holds the first `palette_size` default colours. With a
// `clear_index` below `palette_size`, that entry is fully transparent.
bool WriteIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     int palette_size, std::string* error, int clear_index = -1);
