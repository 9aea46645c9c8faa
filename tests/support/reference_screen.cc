/*
 * Lines, boxes, circles and text all reach the pixel buffer through Plot, which clips and notes a
 * change only where the colour differs. Clearing and opening the graphics mode write the buffer
 * directly and report the whole screen through AddAll. Changes are kept in two independent
 * records: the bounds, which last until ForgetChanges, and a flag, which lasts until
 * TakePassChanged. Replay turns a logged call into the same drawing methods, so font, write mode
 * and colours set by earlier lines affect later ones.
 */
#include "support/reference_screen.h"

#include <cstdlib>
#include <sstream>

#include "display/vga.h"

ReferenceScreen::ReferenceScreen(const uint8_t* start)
    : pixels_(start, start + kScreenWidth * kScreenHeight),
      write_mode_(kWriteMasked | kFontOneBitPerPixel) {
  // The four bounds have no initial values of their own, so this call has to set them before
  // anything is plotted.
  ForgetChanges();
}

// Coordinates come in 64 bits so that callers can add large offsets without overflow. Once the
// clip has passed, they fit an int and the narrowing below loses nothing.
void ReferenceScreen::Plot(int64_t x, int64_t y, int colour) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  uint8_t& pixel = pixels_[y * kScreenWidth + x];
  // Only the low byte of a colour is kept, and the comparison uses that byte: plotting 256 on a
  // pixel of colour 0 changes nothing.
  const uint8_t c = static_cast<uint8_t>(colour);
  if (pixel == c) return;
  pixel = c;
  pass_changed_ = true;
  // These are four separate tests because the first pixel after ForgetChanges must set all four
  // bounds: (5, 7) makes left and right 5, top and bottom 7.
  if (x < left_) left_ = static_cast<int>(x);
  if (x > right_) right_ = static_cast<int>(x);
  if (y < top_) top_ = static_cast<int>(y);
  if (y > bottom_) bottom_ = static_cast<int>(y);
}

void ReferenceScreen::AddAll() {
  pass_changed_ = true;
  left_ = 0;
  top_ = 0;
  right_ = kScreenWidth - 1;
  bottom_ = kScreenHeight - 1;
}

void ReferenceScreen::SetPixel(int x, int y, int colour) { Plot(x, y, colour); }

void ReferenceScreen::Line(int x1, int y1, int x2, int y2, int colour) {
  // Bresenham, every pixel plotted, both ends included
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  // dy is kept negative, so err is a running balance of both axes. From (0, 0) to (3, 1), dx is 3,
  // dy is -1 and err starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Both tests must use the error from before this step, so it is doubled once here; a diagonal
    // step passes both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void ReferenceScreen::FillBox(int x, int y, int width, int height, int colour) {
  // The 64-bit sum keeps y + height from overflowing. A zero or negative size draws nothing, and
  // rows above the screen are left to Plot to drop.
  for (int64_t row = y; row < int64_t{y} + height; ++row) {
    if (row >= kScreenHeight) break;  // nothing further down is on the screen
    for (int64_t col = x; col < int64_t{x} + width && col < kScreenWidth; ++col)
      Plot(col, row, colour);
  }
}

void ReferenceScreen::Circle(int x, int y, int radius, int colour) {
  // One eighth of the circle is walked and mirrored. For radius 2, d starts at -1 and the points
  // are (0, 2) and (1, 2), after which dx passes dy. Radius 0 gives the centre pixel, a negative
  // radius nothing.
  int dx = 0, dy = radius, d = 1 - radius;
  while (dx <= dy) {
    const int pts[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy},
                           {dy, dx}, {-dy, dx}, {dy, -dx}, {-dy, -dx}};
    for (const auto& p : pts) Plot(x + p[0], y + p[1], colour);
    ++dx;
    if (d < 0) {
      d += 2 * dx + 1;
    } else {
      --dy;
      d += 2 * (dx - dy) + 1;
    }
  }
}

// One differing pixel is enough to count the whole screen as changed, while clearing to the colour
// already everywhere counts as no change.
void ReferenceScreen::ClearScreen(int colour) {
  bool changed = false;
  for (uint8_t& pixel : pixels_) {
    if (pixel != static_cast<uint8_t>(colour)) changed = true;
    pixel = static_cast<uint8_t>(colour);
  }
  if (changed) AddAll();
}

void ReferenceScreen::Write(int x, int y, const std::string& text) {
  const int bytes_per_row = (font_width_ + 7) / 8;
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the unsigned conversion, a character above 127 could become a negative index into
    // the font.
    const unsigned char code = static_cast<unsigned char>(text[i]);
    const unsigned char* glyph = gl_font8x8 + code * bytes_per_row * font_height_;
    const int64_t left = x + int64_t{font_width_} * static_cast<int64_t>(i);
    for (int r = 0; r < font_height_; ++r)
      for (int c = 0; c < font_width_; ++c) {
        // The highest bit is the leftmost pixel. Clear bits leave the screen alone in masked mode
        // and get the background colour otherwise.
        if (glyph[r * bytes_per_row + c / 8] & (0x80 >> (c % 8)))
          Plot(left + c, y + r, foreground_);
        else if (!(write_mode_ & kWriteMasked))
          Plot(left + c, y + r, background_);
      }
  }
}

// Unlike ClearScreen, this reports the whole screen as changed even if it was already all 0.
void ReferenceScreen::OpenGraphics() {
  for (uint8_t& pixel : pixels_) pixel = 0;
  AddAll();
}

bool ReferenceScreen::Replay(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  if (verb == "gl_line") {
    in >> a >> b >> c >> d >> e;
    Line(a, b, c, d, e);
  } else if (verb == "gl_fillbox") {
    in >> a >> b >> c >> d >> e;
    FillBox(a, b, c, d, e);
  } else if (verb == "gl_circle") {
    in >> a >> b >> c >> d;
    Circle(a, b, c, d);
  } else if (verb == "gl_setpixel") {
    in >> a >> b >> c;
    SetPixel(a, b, c);
  } else if (verb == "gl_clearscreen") {
    in >> a;
    ClearScreen(a);
  } else if (verb == "gl_write") {
    in >> a >> b;
    in.get();  // the one space before the text, which may hold spaces itself
    std::string text;
    std::getline(in, text);
    Write(a, b, text);
  } else if (verb == "gl_setfont") {
    in >> a >> b;
    SetFont(a, b);
  } else if (verb == "gl_setwritemode") {
    in >> a;
    SetWriteMode(a);
  } else if (verb == "gl_setfontcolors") {
    in >> a >> b;
    SetFontColours(a, b);
  } else if (verb == "vga_setmode") {
    in >> a;
    if (a == kGraphicsMode) OpenGraphics();
  } else if (verb != "vga_init" && verb != "gl_setcontextvga" && verb != "vga_setmousesupport" &&
             verb != "mouse_setposition" && verb != "mouse_close") {
    return false;
  }
  // A number that is missing or malformed leaves the stream failed, so such a line also gives
  // false, although its verb is known.
  return !in.fail();
}

backend::ScreenRect ReferenceScreen::ChangedBounds() const {
  if (right_ < left_) return backend::ScreenRect{0, 0, 0, 0};
  // The bounds are inclusive, hence the + 1: a single changed pixel at (5, 7) gives 5,7 1x1.
  return backend::ScreenRect{left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
}

void ReferenceScreen::ForgetChanges() {
  // The bounds start inside out, beyond the opposite edges, so that any pixel on the screen
  // replaces them. The flag for TakePassChanged is left as it is.
  left_ = kScreenWidth;
  top_ = kScreenHeight;
  right_ = -1;
  bottom_ = -1;
}

bool ReferenceScreen::TakePassChanged() {
  const bool changed = pass_changed_;
  pass_changed_ = false;
  return changed;
}

std::string DescribeRect(const backend::ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

std::string FirstDifference(const uint8_t* actual, const uint8_t* expected) {
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    if (actual[i] != expected[i])
      return "(" + std::to_string(i % kScreenWidth) + ", " + std::to_string(i / kScreenWidth) +
             "): " + std::to_string(actual[i]) + " against " + std::to_string(expected[i]);
  return "";
}
