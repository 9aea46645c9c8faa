// Where the 640 x 480 screen sits in a window of any size: magnified by the
// largest whole number that fits (at least 1), centred, black around it;
// the mapping of positions both ways, and the drawing of screen pixels into
// the window's pixels. Plain arithmetic, so tests need no window.
#pragma once

#include <cstdint>

#include "display/backend.h"

// A rectangle of window pixels.
struct WindowRect {
  int x, y, w, h;
};

// A window's pixels in memory, `bytes_per_pixel` (1 to 4) each, in native
// byte order, rows `pitch` bytes apart.
struct WindowPixels {
  void* pixels;
  int pitch;
  int width;
  int height;
  int bytes_per_pixel;
};

struct WindowPlacement {
  int scale = 1;  // window pixels per screen pixel, each way
  int x = 0;      // the window position of the screen's top left corner;
  int y = 0;      // negative when the window is smaller than the screen

  // The placement in a window of width x height pixels.
  static WindowPlacement ForWindow(int width, int height);

  // The screen pixel shown at a window position; a position over the black
  // border or outside the window takes the nearest screen pixel.
  void ToScreen(int window_x, int window_y, int* x, int* y) const;
  // The window position of the centre of a screen pixel (clamped to the
  // screen first).
  void ToWindow(int x, int y, int* window_x, int* window_y) const;
  // The window pixels that show `area` of the screen, within a window of
  // width x height; w or h is 0 when none of them is in the window.
  WindowRect Cover(const backend::ScreenRect& area, int width, int height) const;
};

// Draws `area` of the screen of palette indices into the window's pixels at
// the placement, each screen pixel as a scale x scale square of
// `colours[index]` (a value in the window's own pixel format); what falls
// outside the window is left out.
void DrawScreenArea(const uint8_t* screen, const backend::ScreenRect& area,
                    const WindowPlacement& placement, const uint32_t* colours,
                    const WindowPixels& out);
