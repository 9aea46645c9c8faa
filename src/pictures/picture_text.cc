/*
 * Draws grids of cells as text, either one hex digit per cell or two cells per character in
 * colour. Both drawings fetch their cells through a callback, so stored pictures and other grids
 * share the same loops. ShowPictures chooses the drawing and joins the results under the kinds'
 * names.
 */
#include "pictures/picture_text.h"

#include <cstdint>
#include <cstdio>

#include "image/palette.h"
#include "pictures/standard_colours.h"
#include "store/object_image.h"

namespace {

// "\e[38;2;R;G;B;48;2;R;G;Bm": the foreground and background colours.
std::string ColourEscape(int32_t foreground, int32_t background) {
  const uint32_t fg = PaletteArgb(foreground);
  const uint32_t bg = PaletteArgb(background);
  char escape[64];
  // The shifts bind before the masks: 0xAA5500 gives 170, 85 and 0. Six three-digit numbers make
  // 36 characters, which fits the buffer.
  std::snprintf(escape, sizeof escape, "\x1b[38;2;%u;%u;%u;48;2;%u;%u;%um", fg >> 16 & 0xFF,
                fg >> 8 & 0xFF, fg & 0xFF, bg >> 16 & 0xFF, bg >> 8 & 0xFF, bg & 0xFF);
  return escape;
}

}  // namespace

std::string PlainCells(int width, int height, const CellAt& cell) {
  std::string text;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int32_t value = cell(column, row);
      // The range check comes first because the value then indexes the string of digits.
      text += IsPaletteColour(value) ? "0123456789ABCDEF"[value] : '?';
    }
    text += '\n';
  }
  return text;
}

std::string ColourCells(int width, int height, const CellAt& cell, bool true_colour) {
  std::string text;
  // Each line takes two rows, so 12 rows make 6 lines and 5 rows make 3.
  for (int row = 0; row < height; row += 2) {
    std::string current;  // the escape in force on this line, "" for none
    for (int column = 0; column < width; ++column) {
      const int32_t top = cell(column, row);
      // an odd last row stands over black
      const int32_t bottom = row + 1 < height ? cell(column, row + 1) : 0;
      if (IsPaletteColour(top) && IsPaletteColour(bottom)) {
        const CellPair pair = true_colour ? CellPair{ColourEscape(top, bottom), kUpperHalfBlock}
                                          : StandardColourPair(top, bottom);
        // The escape is written only where the colours change, so a run of equal pairs needs just
        // one.
        if (pair.escape != current) text += pair.escape;
        current = pair.escape;
        text += pair.glyph;
      } else {
        // The reset gives the "?" the terminal's own colours. Clearing current makes the next good
        // pair write its escape again, even if it equals the last one.
        if (!current.empty()) text += kColourReset;
        current.clear();
        text += '?';
      }
    }
    // Colours end before the line break, matching the empty current that the next line starts
    // with.
    if (!current.empty()) text += kColourReset;
    text += '\n';
  }
  return text;
}

std::string PlainPicture(const ObjectImage& image) {
  return PlainCells(kImageColumns, kImageRows,
                    [&](int column, int row) { return image[CellIndex(column, row)]; });
}

std::string ColourPicture(const ObjectImage& image, bool true_colour) {
  return ColourCells(
      kImageColumns, kImageRows, [&](int column, int row) { return image[CellIndex(column, row)]; },
      true_colour);
}

std::string ShowPictures(const StorePictures& pictures, int only, bool plain, bool true_colour) {
  std::string text;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (only >= 0 && kind != only) continue;
    // The text is still empty before the first chosen picture, so the blank line falls only
    // between pictures.
    if (!text.empty()) text += '\n';
    text += kKindNames[kind];
    text += '\n';
    text += plain ? PlainPicture(pictures[kind]) : ColourPicture(pictures[kind], true_colour);
  }
  return text;
}
