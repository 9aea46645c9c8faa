// The default 256-colour palette: the 16 colours, 16 greys, then nine rings
// of 24 hues, as 8-bit channels.
#pragma once

#include <cstdint>

// 0xAARRGGBB with alpha 0xFF, for the colour `index & 0xFF`.
uint32_t PaletteArgb(int index);

// Converts a whole 640 x 480 screen of palette indices to ARGB pixels,
// row by row; `pitch` is the number of bytes from one output row to the next.
void ScreenToArgb(const uint8_t* screen, void* out, int pitch);
