// The editor's 16 colours as other programs see them: by the names the
// editor's palette buttons carry, and the nearest of them to any colour.
#pragma once

#include <cstdint>

constexpr int kPaletteColourCount = 16;

// The labels of the editor's palette buttons, in palette-index order.
extern const char* const kPaletteLabels[kPaletteColourCount];

// The index 0 to 15 of the colour nearest to red, green, blue (16-bit
// samples, 0 to 65535): the smallest squared distance in RGB, a tie going
// to the lower index.
int NearestPaletteColour(uint16_t red, uint16_t green, uint16_t blue);
