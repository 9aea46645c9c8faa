#include "image/palette.h"

#include <array>


namespace {

struct Rgb6 {
  uint8_t r, g, b;  // 0..63, as the VGA DAC holds them
};

// One ring of 24 hues from blue through magenta, red, yellow, green and
// cyan back to blue, with the channel steps lo < a < b < c < hi.
void AddRing(std::array<Rgb6, 256>& table, int first, const uint8_t (&s)[5]) {
  const uint8_t lo = s[0], hi = s[4];
  const uint8_t up[4] = {s[1], s[2], s[3], hi};   // rising steps
  const uint8_t down[4] = {s[3], s[2], s[1], lo}; // falling steps
  int i = first;
  table[i++] = {lo, lo, hi};
  for (uint8_t v : up) table[i++] = {v, lo, hi};    // red rises
  for (uint8_t v : down) table[i++] = {hi, lo, v};  // blue falls
  for (uint8_t v : up) table[i++] = {hi, v, lo};    // green rises
  for (uint8_t v : down) table[i++] = {v, hi, lo};  // red falls
  for (uint8_t v : up) table[i++] = {lo, hi, v};    // blue rises
  for (int k = 0; k < 3; ++k) table[i++] = {lo, down[k], hi};  // green falls
}

std::array<Rgb6, 256> MakeDefaultPalette() {
  std::array<Rgb6, 256> t{};
  const Rgb6 sixteen[16] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) t[i] = sixteen[i];
  const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) t[16 + i] = {greys[i], greys[i], greys[i]};
  const uint8_t rings[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int k = 0; k < 9; ++k) AddRing(t, 32 + 24 * k, rings[k]);
  // 248..255 stay black
  return t;
}

uint32_t Widen(uint8_t v6) { return (v6 * 255u + 31u) / 63u; }  // rounded

std::array<uint32_t, 256> MakeArgbTable() {
  const std::array<Rgb6, 256> p = MakeDefaultPalette();
  std::array<uint32_t, 256> argb{};
  for (int i = 0; i < 256; ++i)
    argb[i] = 0xFF000000u | Widen(p[i].r) << 16 | Widen(p[i].g) << 8 | Widen(p[i].b);
  return argb;
}

const std::array<uint32_t, 256>& ArgbTable() {
  static const std::array<uint32_t, 256> table = MakeArgbTable();
  return table;
}

}  // namespace

uint32_t PaletteArgb(int index) { return ArgbTable()[index & 0xFF]; }
