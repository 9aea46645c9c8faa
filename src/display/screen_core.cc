// The screen core: the one 640 x 480 screen of palette indices, every
// drawing operation over it with clipping in one place, and the mouse and
// key state. Where the screen is shown is the linked backend's business.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "display/backend.h"
#include "display/call_log.h"
#include "display/changed_area.h"
#include "display/pixel_runs.h"
#include "display/present_rule.h"
#include "display/stop_signals.h"
#include "display/vga.h"

namespace {

constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
// Seven bytes more than the screen: a run that ends in the last row may be
// read eight bytes at a time and written back, its bytes past the run as
// they were.
uint8_t g_screen[kScreenPixels + 7];

ChangedArea g_changed;

void Show() {
  backend::Present(g_screen, g_changed.Rect());
  g_changed.Clear();
  present_rule::Shown();
}

const unsigned char* g_font = gl_font8x8;
int g_font_width = 8;
int g_font_height = 8;
int g_write_mode = 0;
uint8_t g_text_background = 0;
uint8_t g_text_foreground = 15;

int g_mouse_x = 0;
int g_mouse_y = 0;
int g_mouse_button = 0;

// Whether the backend shows the screen, whether it broke down since, and
// why it failed to open or broke down.
bool g_open = false;
bool g_lost = false;
std::string g_failure;

// Writes one pixel: off-screen pixels are dropped, and only a pixel that
// really changes counts as changed.
inline void Plot(int x, int y, uint8_t colour) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight))
    return;
  uint8_t& pixel = g_screen[y * kScreenWidth + x];
  if (pixel != colour) {
    pixel = colour;
    g_changed.Add(x, y);
  }
}

// Bresenham from the first end point to the second, both included, one
// pixel at a time; kept apart so that rows and columns pay nothing for it.
__attribute__((noinline)) void PlotSlantedLine(int x1, int y1, int x2, int y2, uint8_t c) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, c);
    if (x1 == x2 && y1 == y2) break;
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

// One pixel at a time: any font, and glyphs that reach past the screen.
void DrawGlyphByPixels(int x, int y, const unsigned char* rows, int bytes_per_row, bool masked) {
  for (int r = 0; r < g_font_height; ++r) {
    for (int c = 0; c < g_font_width; ++c) {
      const bool ink = rows[r * bytes_per_row + c / 8] & (0x80 >> (c % 8));
      if (ink)
        Plot(x + c, y + r, g_text_foreground);
      else if (!masked)
        Plot(x + c, y + r, g_text_background);
    }
  }
}

void DrawGlyph(int x, int y, unsigned char code) {
  const int bytes_per_row = (g_font_width + 7) / 8;
  const unsigned char* rows = g_font + code * bytes_per_row * g_font_height;
  const bool masked = g_write_mode & kWriteMasked;
  if (g_font_width != 8 || x < 0 || x > kScreenWidth - 8) {
    DrawGlyphByPixels(x, y, rows, bytes_per_row, masked);
    return;
  }
  // rows above and below the screen are dropped whole
  const int first = y < 0 ? -y : 0;
  const int end = y + g_font_height > kScreenHeight ? kScreenHeight - y : g_font_height;
  for (int r = first; r < end; ++r)
    pixel_runs::WriteGlyphRow(g_screen, g_changed, x, y + r, rows[r], masked, g_text_background,
                              g_text_foreground);
}

}  // namespace

const uint8_t* ScreenPixels() { return g_screen; }

// ---------------------------------------------------------------- modes

int vga_init() {
  call_log::Record("vga_init");
  return 0;
}

int vga_setmode(int mode) {
  call_log::Record("vga_setmode %d", mode);
  if (mode == kTextMode) {
    // the last picture stays in memory; only its display goes away, and
    // a screen that never opened has nothing to give back
    if (g_open) backend::Close();
    g_open = false;
    return 0;
  }
  g_lost = false;
  g_failure.clear();
  if (!backend::Open(&g_failure)) {
    if (g_failure.empty()) g_failure = "no reason given";
    g_open = false;
    return -1;
  }
  g_open = true;
  // a window opened afresh shows nothing of the screen yet
  std::memset(g_screen, 0, kScreenPixels);
  g_changed.AddAll();
  present_rule::Shown();
  return 0;
}

bool ScreenLost() { return g_lost; }

int ScreenStopSignal() { return StopSignal(); }

const std::string& ScreenFailure() { return g_failure; }

void backend::ReportFailure(const std::string& reason) {
  // the first failure is the one to tell; the ones it causes add nothing
  if (g_lost) return;
  g_lost = true;
  g_failure = reason.empty() ? "no reason given" : reason;
}

int gl_setcontextvga(int mode) {
  call_log::Record("gl_setcontextvga %d", mode);
  return 0;
}

int vga_setmousesupport(int on) {
  call_log::Record("vga_setmousesupport %d", on);
  return 0;
}

int vga_white() { return 15; }

// ---------------------------------------------------------------- text

void gl_setfont(int width, int height, const unsigned char* font) {
  call_log::Record("gl_setfont %d %d", width, height);
  g_font_width = width;
  g_font_height = height;
  g_font = font;
}

void gl_setwritemode(int mode) {
  call_log::Record("gl_setwritemode %d", mode);
  g_write_mode = mode;
}

void gl_setfontcolors(int background, int foreground) {
  call_log::Record("gl_setfontcolors %d %d", background, foreground);
  g_text_background = static_cast<uint8_t>(background);
  g_text_foreground = static_cast<uint8_t>(foreground);
}

void gl_write(int x, int y, const char* text) {
  call_log::Record("gl_write %d %d %s", x, y, text);
  for (const char* p = text; *p; ++p, x += g_font_width)
    DrawGlyph(x, y, static_cast<unsigned char>(*p));
}

// ---------------------------------------------------------------- drawing

void gl_clearscreen(int colour) {
  call_log::Record("gl_clearscreen %d", colour);
  const uint8_t c = static_cast<uint8_t>(colour);
  bool changed = false;
  for (int i = 0; i < kScreenPixels; ++i) {
    if (g_screen[i] != c) {
      g_screen[i] = c;
      changed = true;
    }
  }
  if (changed) g_changed.AddAll();
}

namespace {
void SetPixel(int x, int y, int colour) { Plot(x, y, static_cast<uint8_t>(colour)); }
}  // namespace

void gl_setpixel(int x, int y, int colour) {
  if (call_log::g_log)
    return call_log::RecordThenDraw(SetPixel, "gl_setpixel %d %d %d", x, y, colour);
  SetPixel(x, y, colour);
}

int gl_getpixel(int x, int y) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight))
    return -1;
  return g_screen[y * kScreenWidth + x];
}

namespace {
inline __attribute__((always_inline)) void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  const uint8_t c = static_cast<uint8_t>(colour);
  // a row or a column is the same set of pixels as Bresenham's, clipped once
  if (y1 == y2) {
    if (static_cast<unsigned>(y1) >= static_cast<unsigned>(kScreenHeight)) return;
    int left = x1, right = x2;
    if (left > right) std::swap(left, right);
    if (left < 0) left = 0;
    if (right > kScreenWidth - 1) right = kScreenWidth - 1;
    if (left <= right) pixel_runs::FillRows(g_screen, g_changed, left, right, y1, y1, c);
    return;
  }
  if (x1 == x2) {
    if (static_cast<unsigned>(x1) >= static_cast<unsigned>(kScreenWidth)) return;
    int top = y1, bottom = y2;
    if (top > bottom) std::swap(top, bottom);
    if (top < 0) top = 0;
    if (bottom > kScreenHeight - 1) bottom = kScreenHeight - 1;
    if (top <= bottom) pixel_runs::FillColumn(g_screen, g_changed, x1, top, bottom, c);
    return;
  }
  PlotSlantedLine(x1, y1, x2, y2, c);
}
}  // namespace

void gl_line(int x1, int y1, int x2, int y2, int colour) {
  if (call_log::g_log)
    return call_log::RecordThenDraw(DrawLine, "gl_line %d %d %d %d %d", x1, y1, x2, y2, colour);
  DrawLine(x1, y1, x2, y2, colour);
}

namespace {
inline __attribute__((always_inline)) void FillBox(int x, int y, int width, int height,
                                                   int colour) {
  const uint8_t c = static_cast<uint8_t>(colour);
  // clipped once, then row by row; 64 bits so that no end overflows
  int64_t left = x, top = y, right = int64_t{x} + width - 1, bottom = int64_t{y} + height - 1;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > kScreenWidth - 1) right = kScreenWidth - 1;
  if (bottom > kScreenHeight - 1) bottom = kScreenHeight - 1;
  if (left <= right && top <= bottom)
    pixel_runs::FillRows(g_screen, g_changed, static_cast<int>(left), static_cast<int>(right),
                         static_cast<int>(top), static_cast<int>(bottom), c);
}
}  // namespace

void gl_fillbox(int x, int y, int width, int height, int colour) {
  if (call_log::g_log)
    return call_log::RecordThenDraw(FillBox, "gl_fillbox %d %d %d %d %d", x, y, width, height,
                                    colour);
  FillBox(x, y, width, height, colour);
}

namespace {
inline __attribute__((always_inline)) void DrawCircle(int x, int y, int radius, int colour) {
  const uint8_t c = static_cast<uint8_t>(colour);
  // midpoint circle: one octant computed, eight mirrored
  int dx = 0, dy = radius, d = 1 - radius;
  while (dx <= dy) {
    const int pts[8][2] = {{dx, dy},  {-dx, dy},  {dx, -dy},  {-dx, -dy},
                           {dy, dx},  {-dy, dx},  {dy, -dx},  {-dy, -dx}};
    for (const auto& p : pts) Plot(x + p[0], y + p[1], c);
    ++dx;
    if (d < 0) {
      d += 2 * dx + 1;
    } else {
      --dy;
      d += 2 * (dx - dy) + 1;
    }
  }
}
}  // namespace

void gl_circle(int x, int y, int radius, int colour) {
  if (call_log::g_log)
    return call_log::RecordThenDraw(DrawCircle, "gl_circle %d %d %d %d", x, y, radius, colour);
  DrawCircle(x, y, radius, colour);
}

// ---------------------------------------------------------------- input

void mouse_setposition(int x, int y) {
  call_log::Record("mouse_setposition %d %d", x, y);
  g_mouse_x = x;
  g_mouse_y = y;
  // the pointer only: what waits keeps its places
  if (!g_lost) backend::MoveMouse(x, y);
}

int mouse_update() {
  if (g_lost || StopSignal()) return 0;
  // the pass before this one is over: show what it changed, unless more
  // input is waiting and nothing has waited too long to be shown
  const bool pass_changed = g_changed.TakeAdded();
  if (!g_changed.Empty() && present_rule::ShowNow()) Show();
  // Only after a pass that changed nothing, with everything shown, may the
  // backend wait for input, since a pass without input can still draw (the
  // save dialog's first pointer).
  backend::MouseEvent event;
  if (g_lost || !backend::TakeMouseEvent(&event, !pass_changed && g_changed.Empty()) || g_lost ||
      StopSignal())
    return 0;
  g_mouse_x = event.x;
  g_mouse_y = event.y;
  g_mouse_button = event.button ? 1 : 0;
  return 1;
}

void ShowScreenNow() {
  if (!g_lost && !g_changed.Empty()) Show();
}

int mouse_getx() { return g_mouse_x; }
int mouse_gety() { return g_mouse_y; }
int mouse_getbutton() { return g_mouse_button; }

void mouse_close() {
  call_log::Record("mouse_close");
  backend::CloseMouse();
}

int vga_getkey() {
  int key = 0;
  if (g_lost || StopSignal() || !backend::TakeKey(&key) || g_lost) return 0;
  return key != 0 ? key : 1;
}
