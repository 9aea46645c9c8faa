/*
 * Fills wide rows by comparing whole words with the colour, masking the last word at x2, and adds
 * one bounding box after the last row.
 */
#include "display/pixel_runs.h"

namespace pixel_runs {

const LeadingBytes kLeadingBytes;
const InkMasks kInkMasks;

__attribute__((noinline)) void FillWideRows(uint8_t* screen, ChangedArea& changed, int x1, int x2,
                                            int y1, int y2, uint8_t colour) {
  const uint64_t word = kEveryByte * colour;
  const int words = (x2 - x1) / 8 + 1;  // the last one masked
  // With x1 = 0 and x2 = 9 there are two words, the last starting at 8, so of[2] keeps pixels 8
  // and 9.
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
    // Needs no lower bound: word `first` differs, so the scan stops there at the latest.
    int last = words - 1;
    while (!differs(last)) --last;
    const int first_x = x1 + 8 * first + FirstNonZeroByte(differs(first));
    const int last_x = x1 + 8 * last + LastNonZeroByte(differs(last));
    for (int w = first; w <= last; ++w) {
      // The masked XOR leaves the bytes past x2 as they were.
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

}  // namespace pixel_runs
