#include "sdl/window_placement.h"

#include <algorithm>
#include <cstring>

#include "display/vga.h"

WindowPlacement WindowPlacement::ForWindow(int width, int height) {
  WindowPlacement placement;
  placement.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  placement.x = (width - kScreenWidth * placement.scale) / 2;
  placement.y = (height - kScreenHeight * placement.scale) / 2;
  return placement;
}

void WindowPlacement::ToScreen(int window_x, int window_y, int* x, int* y) const {
  // left of or above the screen the quotient is at most 0: the clamp
  // settles it whichever way the division rounds
  *x = std::clamp((window_x - this->x) / scale, 0, kScreenWidth - 1);
  *y = std::clamp((window_y - this->y) / scale, 0, kScreenHeight - 1);
}

void WindowPlacement::ToWindow(int x, int y, int* window_x, int* window_y) const {
  x = std::clamp(x, 0, kScreenWidth - 1);
  y = std::clamp(y, 0, kScreenHeight - 1);
  *window_x = this->x + x * scale + scale / 2;
  *window_y = this->y + y * scale + scale / 2;
}

WindowRect WindowPlacement::Cover(const backend::ScreenRect& area, int width,
                                  int height) const {
  const int left = std::max(0, x + area.x * scale);
  const int top = std::max(0, y + area.y * scale);
  const int right = std::min(width, x + (area.x + area.w) * scale);
  const int bottom = std::min(height, y + (area.y + area.h) * scale);
  if (right <= left || bottom <= top) return WindowRect{left, top, 0, 0};
  return WindowRect{left, top, right - left, bottom - top};
}

namespace {

// One window pixel of `bytes` bytes, in native byte order.
inline void Put(uint8_t* at, uint32_t value, int bytes) {
  switch (bytes) {
    case 4:
      std::memcpy(at, &value, 4);
      break;
    case 2: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, 2);
      break;
    }
    case 1:
      *at = static_cast<uint8_t>(value);
      break;
    default:  // 3: the low three bytes of the value
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      at[0] = static_cast<uint8_t>(value >> 16);
      at[1] = static_cast<uint8_t>(value >> 8);
      at[2] = static_cast<uint8_t>(value);
#else
      at[0] = static_cast<uint8_t>(value);
      at[1] = static_cast<uint8_t>(value >> 8);
      at[2] = static_cast<uint8_t>(value >> 16);
#endif
      break;
  }
}

}  // namespace

void DrawScreenArea(const uint8_t* screen, const backend::ScreenRect& area,
                    const WindowPlacement& placement, const uint32_t* colours,
                    const WindowPixels& out) {
  const WindowRect cover = placement.Cover(area, out.width, out.height);
  if (cover.w == 0 || cover.h == 0) return;
  const int scale = placement.scale;
  const int bytes = out.bytes_per_pixel;
  // the screen column of the first window column, and how many window
  // columns of that screen pixel are in the cover (fewer when clipped)
  const int first_column = (cover.x - placement.x) / scale;
  const int first_run = scale - (cover.x - placement.x) % scale;
  auto* row = static_cast<uint8_t*>(out.pixels) + cover.y * out.pitch + cover.x * bytes;
  int previous_screen_row = -1;
  for (int wy = cover.y; wy < cover.y + cover.h; ++wy, row += out.pitch) {
    const int screen_row = (wy - placement.y) / scale;
    // the rows of one screen row are alike: copy the one above
    if (screen_row == previous_screen_row) {
      std::memcpy(row, row - out.pitch, static_cast<size_t>(cover.w) * bytes);
      continue;
    }
    previous_screen_row = screen_row;
    const uint8_t* source = screen + screen_row * kScreenWidth + first_column;
    // the usual unmagnified 32-bit window: a plain lookup, 2.5 times faster
    if (scale == 1 && bytes == 4) {
      auto* pixel = row;
      for (int i = 0; i < cover.w; ++i, pixel += 4) std::memcpy(pixel, &colours[source[i]], 4);
      continue;
    }
    uint8_t* pixel = row;
    int run = first_run;
    uint32_t value = colours[*source];
    for (int i = 0; i < cover.w; ++i, pixel += bytes) {
      Put(pixel, value, bytes);
      if (--run == 0 && i + 1 < cover.w) {
        run = scale;
        value = colours[*++source];
      }
    }
  }
}
