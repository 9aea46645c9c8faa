/*
 * Formats the sixteen colours as text in two palette formats, both reading PaletteArgb in index
 * order.
 */
#include "image/palette_file.h"

#include <cstdio>

#include "image/palette.h"
#include "image/palette_colours.h"

std::string GimpPalette() {
  std::string text = "GIMP Palette\nName: objedit\nColumns: 8\n#\n";
  for (int index = 0; index < kPaletteColourCount; ++index) {
    const uint32_t argb = PaletteArgb(index);
    char line[64];
    std::snprintf(line, sizeof line, "%3u %3u %3u\t%s\n", argb >> 16 & 0xFF, argb >> 8 & 0xFF,
                  argb & 0xFF, kPaletteLabels[index]);
    text += line;
  }
  return text;
}

std::string HexPalette() {
  std::string text;
  for (int index = 0; index < kPaletteColourCount; ++index) {
    char line[16];
    // The mask drops the alpha byte, which would make eight digits: blue, 0xFF0000AA, gives
    // 0000aa.
    std::snprintf(line, sizeof line, "%06x\n", PaletteArgb(index) & 0xFFFFFF);
    text += line;
  }
  return text;
}
