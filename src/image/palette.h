// The default 256-colour palette: the 16 colours, 16 greys, then nine rings
// of 24 hues, as 8-bit channels.
#pragma once

#include <cstdint>

// 0xAARRGGBB with alpha 0xFF, for the colour `index & 0xFF`.
uint32_t PaletteArgb(int index);
