// The screen core's drawing done the slow, obvious way, one pixel at a time
// through one clipped plot, with the changed area as the bounds of every
// pixel that really changed: what the core's fast primitives must match
// pixel for pixel and rectangle for rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/backend.h"

class ReferenceScreen {
 public:
  // Starts from a copy of a 640 x 480 screen, with nothing changed yet and
  // the font, write mode and colours the program sets at start-up.
  explicit ReferenceScreen(const uint8_t* start);

  void SetPixel(int x, int y, int colour);
  void Line(int x1, int y1, int x2, int y2, int colour);
  void FillBox(int x, int y, int width, int height, int colour);
  void Circle(int x, int y, int radius, int colour);
  void ClearScreen(int colour);
  void Write(int x, int y, const std::string& text);
  // vga_setmode(10): all colour 0, the whole screen counted as changed.
  void OpenGraphics();
  void SetFont(int width, int height) {
    font_width_ = width;
    font_height_ = height;
  }
  void SetWriteMode(int mode) { write_mode_ = mode; }
  void SetFontColours(int background, int foreground) {
    background_ = static_cast<uint8_t>(background);
    foreground_ = static_cast<uint8_t>(foreground);
  }

  // Does what one line of the call log (SetCallLog) says;
  // false for a line it does not know. Calls that draw nothing are skipped.
  bool Replay(const std::string& line);

  const uint8_t* pixels() const { return pixels_.data(); }
  // The bounds of the pixels changed since the last ForgetChanges (w and h
  // 0 when none): what the next present must show.
  backend::ScreenRect ChangedBounds() const;
  void ForgetChanges();
  // Whether any pixel changed since the last call.
  bool TakePassChanged();

 private:
  void Plot(int64_t x, int64_t y, int colour);
  void AddAll();

  std::vector<uint8_t> pixels_;
  int left_, top_, right_, bottom_;  // inclusive; right_ < 0 while nothing changed
  bool pass_changed_ = false;
  int font_width_ = 8;
  int font_height_ = 8;
  int write_mode_;
  uint8_t background_ = 0;
  uint8_t foreground_ = 15;
};

// "x,y wxh", for messages.
std::string DescribeRect(const backend::ScreenRect& r);

// Where two screens first differ, as "(x, y): a against b", or empty.
std::string FirstDifference(const uint8_t* actual, const uint8_t* expected);
