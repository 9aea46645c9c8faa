// An expected screen drawn by hand, independently of the drawing code
// under test, and a whole-screen comparison against it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/screen_run.h"

// A button as a screen's table gives it.
struct ButtonPlace {
  const char* label;
  int x, y, x2, y2;
  int textX, textY;
};

class Sketch {
 public:
  Sketch();

  void Plot(int x, int y, int colour);
  // every pixel from (x, y) to (x2, y2), both corners included
  void Box(int x, int y, int x2, int y2, int colour);
  // glyph pixels only, 8 pixels per character
  void Text(int x, int y, const std::string& text, int colour = 15);
  // blue face, light top and left edges; right and bottom edges take the corners
  void Raised(const ButtonPlace& b);
  // edges only: top in the face colour, left black, right and bottom light
  void Pressed(const ButtonPlace& b);
  // the circle of radius 3 and its centre
  void Pointer(int x, int y, int colour);

  const uint8_t* data() const { return pixels_.data(); }

 private:
  std::vector<uint8_t> pixels_;
};

// The whole screen against the sketch; a mismatch shows the neighbourhood
// of the first differing pixel.
::testing::AssertionResult SameScreen(const ScreenRun& run, const Sketch& expected);
