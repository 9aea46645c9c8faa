/*
 * Pairs the sixteen palette labels with a search that measures a 16-bit colour against each of
 * those entries.
 */
#include "image/palette_colours.h"

#include "image/palette.h"

const char* const kPaletteLabels[kPaletteColourCount] = {
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "grey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

int NearestPaletteColour(uint16_t red, uint16_t green, uint16_t blue) {
  // Signed 64 bits, since differences can be negative and three squares of 65535 add up to about
  // 12.9 billion.
  const int64_t sample[3] = {red, green, blue};
  int nearest = 0;
  int64_t best = -1;
  for (int index = 0; index < kPaletteColourCount; ++index) {
    const uint32_t argb = PaletteArgb(index);
    // Times 257 widens 8 bits to 16 exactly: 255 becomes 65535.
    const int64_t channel[3] = {(argb >> 16 & 0xFF) * 257, (argb >> 8 & 0xFF) * 257,
                                (argb & 0xFF) * 257};
    int64_t distance = 0;
    for (int c = 0; c < 3; ++c) distance += (sample[c] - channel[c]) * (sample[c] - channel[c]);
    // strictly smaller: a tie keeps the lower index
    if (best < 0 || distance < best) {
      best = distance;
      nearest = index;
    }
  }
  return nearest;
}
