// Reads any PNG image as 16-bit RGBA samples, whatever its colour type and
// depth, so that colours can be compared exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  // red, green, blue, alpha per pixel, 0 to 65535, row by row
  std::vector<uint16_t> samples;
};

// Decides from the image's size, before its pixels are read, whether to go
// on; when not it sets *why.
using SizeCheck = std::function<bool(uint32_t width, uint32_t height, std::string* why)>;

// False with *error ("PATH: what" or "could not open PATH: why") when the
// file cannot be read, is not a PNG image or its size is refused.
bool ReadPngRgba16(const std::string& path, const SizeCheck& accept_size, RgbaImage* image,
                   std::string* error);
