// Runs of pixels written eight at a time: rows, columns and glyph rows over
// the screen core's 640 x 480 screen, each adding to the changed area what
// it really changed. The core clips; every pixel given here is on the
// screen, which has seven bytes to spare after its last row.
//
// Only the screen core includes this file, and everything here has internal
// linkage, as the core's own statics had: the compiler sees every call and
// specialises the kernels for the one screen.
#pragma once

#include <cstdint>
#include <cstring>

#include "display/changed_area.h"
#include "display/vga.h"

namespace pixel_runs {
namespace {

// The same pixels and the same changed area as plotting one pixel at a time:
// the changed area is a bounding box, so adding the first and the last pixel
// that really changed in a row or column adds as much as adding each.

constexpr uint64_t kEveryByte = 0x0101010101010101u;

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// The first and the last of eight bytes in screen order that is not 0, in
// a word that is not 0.
inline int FirstNonZeroByte(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_ctzll(v) >> 3;
#else
  return __builtin_clzll(v) >> 3;
#endif
}
inline int LastNonZeroByte(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return (63 - __builtin_clzll(v)) >> 3;
#else
  return 7 - (__builtin_ctzll(v) >> 3);
#endif
}

// For n from 0 to 8, eight bytes in screen order whose first n are 0xFF.
struct LeadingBytes {
  uint64_t of[9];
  LeadingBytes() {
    for (int n = 0; n <= 8; ++n) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = i < n ? 0xFF : 0x00;
      std::memcpy(&of[n], bytes, sizeof of[n]);
    }
  }
};
const LeadingBytes kLeadingBytes;

// The pixels x1..x2 (on the screen, x1 <= x2 < x1 + 8) of rows y1..y2 (on
// the screen) in one colour, one word a row: a cell, a short line. The
// columns that changed are those where any row's word changed, so the
// changed area gets their bounds and those of the rows that changed.
inline __attribute__((always_inline)) void FillNarrowRows(uint8_t* screen, ChangedArea& changed,
                                                          int x1, int x2, int y1, int y2,
                                                          uint8_t colour) {
  const uint64_t mask = kLeadingBytes.of[x2 - x1 + 1];
  const uint64_t word = kEveryByte * colour;
  uint8_t* at = screen + y1 * kScreenWidth + x1;
  uint64_t changed_columns = 0;
  int top = 0, bottom = 0;
  for (int y = y1; y <= y2; ++y, at += kScreenWidth) {
    const uint64_t old = Load8(at);
    const uint64_t differs = (old ^ word) & mask;
    if (!differs) continue;
    Store8(at, old ^ differs);  // the masked bytes in the colour, the rest as they were
    if (!changed_columns) top = y;
    changed_columns |= differs;
    bottom = y;
  }
  if (changed_columns)
    changed.Add(x1 + FirstNonZeroByte(changed_columns), top,
                  x1 + LastNonZeroByte(changed_columns), bottom);
}

// The same for rows of more than eight pixels. Each row is compared from
// its ends inwards to the first and the last word that change, and only
// the words from one to the other are written.
inline __attribute__((noinline)) void FillWideRows(uint8_t* screen, ChangedArea& changed, int x1,
                                                   int x2, int y1, int y2, uint8_t colour) {
  const uint64_t word = kEveryByte * colour;
  const int words = (x2 - x1) / 8 + 1;  // the last one masked
  const uint64_t last_mask = kLeadingBytes.of[x2 - (x1 + 8 * (words - 1)) + 1];
  int left = kScreenWidth, right = -1, top = 0, bottom = 0;
  uint8_t* row = screen + y1 * kScreenWidth + x1;
  for (int y = y1; y <= y2; ++y, row += kScreenWidth) {
    auto differs = [&](int w) {
      return (Load8(row + 8 * w) ^ word) & (w == words - 1 ? last_mask : ~uint64_t{0});
    };
    int first = 0;
    while (first < words && !differs(first)) ++first;
    if (first == words) continue;
    int last = words - 1;
    while (!differs(last)) --last;
    const int first_x = x1 + 8 * first + FirstNonZeroByte(differs(first));
    const int last_x = x1 + 8 * last + LastNonZeroByte(differs(last));
    for (int w = first; w <= last; ++w) {
      if (w == words - 1)
        Store8(row + 8 * w, Load8(row + 8 * w) ^ differs(w));
      else
        Store8(row + 8 * w, word);
    }
    if (right < 0) top = y;
    bottom = y;
    if (first_x < left) left = first_x;
    if (last_x > right) right = last_x;
  }
  if (right >= 0) changed.Add(left, top, right, bottom);
}

// The pixels x1..x2 (on the screen, x1 <= x2) of rows y1..y2 (on the
// screen) in one colour, eight at a time, top to bottom.
inline __attribute__((always_inline)) void FillRows(uint8_t* screen, ChangedArea& changed, int x1,
                                                    int x2, int y1, int y2, uint8_t colour) {
  if (x2 - x1 < 8)
    FillNarrowRows(screen, changed, x1, x2, y1, y2, colour);
  else
    FillWideRows(screen, changed, x1, x2, y1, y2, colour);
}

// The pixels y1..y2 (on the screen, y1 <= y2) of column x in one colour.
inline void FillColumn(uint8_t* screen, ChangedArea& changed, int x, int y1, int y2,
                       uint8_t colour) {
  uint8_t* pixel = screen + y1 * kScreenWidth + x;
  int y = y1;
  // up to the first pixel that changes, then on to the last one
  while (*pixel == colour) {
    if (++y > y2) return;
    pixel += kScreenWidth;
  }
  const int first = y;
  int last = y;
  for (; y <= y2; ++y, pixel += kScreenWidth) {
    if (*pixel == colour) continue;
    *pixel = colour;
    last = y;
  }
  changed.Add(x, first, x, last);
}


// For each byte b, eight bytes in screen order that are 0xFF where bit
// 7 - i of b is set: a glyph row's bits spread over its eight pixels.
struct InkMasks {
  uint64_t of[256];
  InkMasks() {
    for (int b = 0; b < 256; ++b) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = (b & (0x80 >> i)) ? 0xFF : 0x00;
      std::memcpy(&of[b], bytes, sizeof of[b]);
    }
  }
};
const InkMasks kInkMasks;

// Eight pixels of row y from x (all on the screen): the glyph row's ink in
// the foreground, the rest in the background unless `masked` keeps it.
inline void WriteGlyphRow(uint8_t* screen, ChangedArea& changed, int x, int y, unsigned char bits,
                          bool masked, uint8_t background, uint8_t foreground) {
  uint8_t* at = screen + y * kScreenWidth + x;
  const uint64_t ink = kInkMasks.of[bits];
  const uint64_t old = Load8(at);
  const uint64_t around = masked ? old : kEveryByte * background;
  const uint64_t now = ((kEveryByte * foreground) & ink) | (around & ~ink);
  if (now == old) return;
  Store8(at, now);
  changed.Add(x + FirstNonZeroByte(now ^ old), y, x + LastNonZeroByte(now ^ old), y);
}


}  // namespace
}  // namespace pixel_runs
