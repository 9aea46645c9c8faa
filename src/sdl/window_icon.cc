/*
 * Draws the icon as palette indices, converts them to ARGB in a temporary surface and hands that
 * to SDL.
 */
#include "sdl/window_icon.h"

#include <cstdint>
#include <vector>

#include "image/icon.h"
#include "image/palette.h"

namespace {

// The window's icon, in pixels each way; window managers scale it.
constexpr int kIconSize = 64;

}  // namespace

void SetWindowIcon(SDL_Window* window) {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, kIconSize, kIconSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  const std::vector<uint8_t> pixels = DrawIcon(kIconSize);
  for (int y = 0; y < kIconSize; ++y) {
    // Rows are stepped by pitch, in bytes, since SDL may pad them beyond 64 * 4 = 256.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < kIconSize; ++x) {
      const uint8_t index = pixels[static_cast<size_t>(y) * kIconSize + x];
      // 0 has zero alpha, so clear pixels are transparent.
      row[x] = index == kIconClear ? 0 : PaletteArgb(index);
    }
  }
  SDL_SetWindowIcon(window, icon);
  // SDL has made its own copy by now.
  SDL_FreeSurface(icon);
}
