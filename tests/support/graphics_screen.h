// A test on a fresh graphics screen, with the font and text colours the
// program sets at start-up.
#pragma once

#include <gtest/gtest.h>

#include "display/vga.h"

class GraphicsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga_setmode(kGraphicsMode);
    gl_setfont(8, 8, gl_font8x8);
    gl_setwritemode(kWriteMasked | kFontOneBitPerPixel);
    gl_setfontcolors(0, vga_white());
  }
  const uint8_t* screen() const { return ScreenPixels(); }
};
