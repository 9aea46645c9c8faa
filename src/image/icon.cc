/*
 * Scales a small picture of hex digits up to a square icon of palette indices, the bands above and
 * below it staying kIconClear.
 */
#include "image/icon.h"

#include <cstddef>

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 12;

// row by row, one hex digit per cell, as "objtool show --plain" prints it
constexpr const char* kPicture[kRows] = {
    "9999999999999999",
    "9999966666699999",
    "99999EEEEEE99999",
    "99999E0EE0E99999",
    "99999EEEEEE99999",
    "9999444444449999",
    "999E44444444E999",
    "9999944444499999",
    "9999911991199999",
    "9999911991199999",
    "AAAAA00AA00AAAAA",
    "2222222222222222",
};

uint8_t Colour(char digit) {
  // Takes upper-case hex only: 'E' gives 69 - 65 + 10 = 14.
  return static_cast<uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

}  // namespace

std::vector<uint8_t> DrawIcon(int size) {
  const int cell = size / kColumns;
  // At size 32 a cell is 2 pixels and the picture 24 high, so each band is 4.
  const int top = (size - kRows * cell) / 2;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size, kIconClear);
  for (int y = 0; y < kRows * cell; ++y)
    for (int x = 0; x < kColumns * cell; ++x)
      pixels[static_cast<std::size_t>(top + y) * size + x] = Colour(kPicture[y / cell][x / cell]);
  return pixels;
}
