// The screen core: the one 640 x 480 screen of palette indices, every
// drawing operation over it with clipping in one place, and the mouse and
// key state. Where the screen is shown is the linked backend's business.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "display/backend.h"
#include "display/call_log.h"
#include "display/stop_signals.h"
#include "display/vga.h"

namespace {

constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
// Seven bytes more than the screen: a run that ends in the last row may be
// read eight bytes at a time and written back, its bytes past the run as
// they were.
uint8_t g_screen[kScreenPixels + 7];

// The bounds of the pixels changed since the last present, so that the
// window shows again only that part of the screen.
class ChangedArea {
 public:
  bool Empty() const { return right_ < left_; }
  void Add(int x, int y) {
    added_ = true;
    if (x < left_) left_ = x;
    if (x > right_) right_ = x;
    if (y < top_) top_ = y;
    if (y > bottom_) bottom_ = y;
  }
  // The rectangle from (left, top) to (right, bottom), both included.
  void Add(int left, int top, int right, int bottom) {
    added_ = true;
    if (left < left_) left_ = left;
    if (right > right_) right_ = right;
    if (top < top_) top_ = top;
    if (bottom > bottom_) bottom_ = bottom;
  }
  void AddAll() { Add(0, 0, kScreenWidth - 1, kScreenHeight - 1); }
  // Whether anything was added since the last call.
  bool TakeAdded() {
    const bool added = added_;
    added_ = false;
    return added;
  }
  backend::ScreenRect Rect() const {
    return backend::ScreenRect{left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
  }
  void Clear() {
    const bool added = added_;
    *this = ChangedArea();
    added_ = added;
  }

 private:
  // inclusive; left past right while nothing changed
  int left_ = kScreenWidth;
  int top_ = kScreenHeight;
  int right_ = -1;
  int bottom_ = -1;
  bool added_ = false;
};
ChangedArea g_changed;

// While more input is waiting, a pass's changes are not shown at once: the
// next passes will change the screen again, and showing each of a burst of
// events in its own present would leave the window further and further
// behind the hand. They are shown when no input is waiting, or once the
// oldest of them has waited this long, so that a flood still shows motion.
constexpr int64_t kLongestUnshownMicroseconds = 8000;
bool g_unshown = false;              // changes are held back
int64_t g_unshown_since = 0;         // since when, by backend::Microseconds

void Show() {
  backend::Present(g_screen, g_changed.Rect());
  g_changed.Clear();
  g_unshown = false;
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

std::string* g_recorder = nullptr;

void RecordLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordLine(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_recorder->append(line);
  g_recorder->push_back('\n');
}

// One line of the call log. The log is off but in tests, and a pass makes
// hundreds of calls, so the check is made here, inline.
template <typename... Values>
inline void Record(const char* format, Values... values) {
  if (!g_recorder) return;
  if constexpr (sizeof...(values) == 0)
    RecordLine("%s", format);
  else
    RecordLine(format, values...);
}

// A drawing call while the log is kept: its line, then the drawing. Kept
// apart, and entered as the call's last step, so that while no log is kept
// a drawing call holds nothing across a call and saves no registers for it:
// a pass makes hundreds of calls of a few pixels each.
template <typename... Values>
__attribute__((noinline, cold)) void RecordThenDraw(void (*draw)(Values...), const char* format,
                                                    Values... values) {
  RecordLine(format, values...);
  draw(values...);
}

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

// ------------------------------------------------- runs of pixels at once
//
// The same pixels and the same changed area as plotting one pixel at a time:
// the changed area is a bounding box, so adding the first and the last pixel
// that really changed in a row or column adds as much as adding each.

constexpr uint64_t kEveryByte = 0x0101010101010101u;

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// The first and the last of eight bytes in screen order that is not 0, in
// a word that is not 0.
inline int FirstNonZeroByte(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_ctzll(v) >> 3;
#else
  return __builtin_clzll(v) >> 3;
#endif
}
inline int LastNonZeroByte(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return (63 - __builtin_clzll(v)) >> 3;
#else
  return 7 - (__builtin_ctzll(v) >> 3);
#endif
}

// For n from 0 to 8, eight bytes in screen order whose first n are 0xFF.
struct LeadingBytes {
  uint64_t of[9];
  LeadingBytes() {
    for (int n = 0; n <= 8; ++n) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = i < n ? 0xFF : 0x00;
      std::memcpy(&of[n], bytes, sizeof of[n]);
    }
  }
};
const LeadingBytes kLeadingBytes;

// The pixels x1..x2 (on the screen, x1 <= x2 < x1 + 8) of rows y1..y2 (on
// the screen) in one colour, one word a row: a cell, a short line. The
// columns that changed are those where any row's word changed, so the
// changed area gets their bounds and those of the rows that changed.
inline __attribute__((always_inline)) void FillNarrowRows(int x1, int x2, int y1, int y2,
                                                          uint8_t colour) {
  const uint64_t mask = kLeadingBytes.of[x2 - x1 + 1];
  const uint64_t word = kEveryByte * colour;
  uint8_t* at = g_screen + y1 * kScreenWidth + x1;
  uint64_t changed_columns = 0;
  int top = 0, bottom = 0;
  for (int y = y1; y <= y2; ++y, at += kScreenWidth) {
    const uint64_t old = Load8(at);
    const uint64_t differs = (old ^ word) & mask;
    if (!differs) continue;
    Store8(at, old ^ differs);  // the masked bytes in the colour, the rest as they were
    if (!changed_columns) top = y;
    changed_columns |= differs;
    bottom = y;
  }
  if (changed_columns)
    g_changed.Add(x1 + FirstNonZeroByte(changed_columns), top,
                  x1 + LastNonZeroByte(changed_columns), bottom);
}

// The same for rows of more than eight pixels. Each row is compared from
// its ends inwards to the first and the last word that change, and only
// the words from one to the other are written.
__attribute__((noinline)) void FillWideRows(int x1, int x2, int y1, int y2, uint8_t colour) {
  const uint64_t word = kEveryByte * colour;
  const int words = (x2 - x1) / 8 + 1;  // the last one masked
  const uint64_t last_mask = kLeadingBytes.of[x2 - (x1 + 8 * (words - 1)) + 1];
  int left = kScreenWidth, right = -1, top = 0, bottom = 0;
  uint8_t* row = g_screen + y1 * kScreenWidth + x1;
  for (int y = y1; y <= y2; ++y, row += kScreenWidth) {
    auto differs = [&](int w) {
      return (Load8(row + 8 * w) ^ word) & (w == words - 1 ? last_mask : ~uint64_t{0});
    };
    int first = 0;
    while (first < words && !differs(first)) ++first;
    if (first == words) continue;
    int last = words - 1;
    while (!differs(last)) --last;
    const int first_x = x1 + 8 * first + FirstNonZeroByte(differs(first));
    const int last_x = x1 + 8 * last + LastNonZeroByte(differs(last));
    for (int w = first; w <= last; ++w) {
      if (w == words - 1)
        Store8(row + 8 * w, Load8(row + 8 * w) ^ differs(w));
      else
        Store8(row + 8 * w, word);
    }
    if (right < 0) top = y;
    bottom = y;
    if (first_x < left) left = first_x;
    if (last_x > right) right = last_x;
  }
  if (right >= 0) g_changed.Add(left, top, right, bottom);
}

// The pixels x1..x2 (on the screen, x1 <= x2) of rows y1..y2 (on the
// screen) in one colour, eight at a time, top to bottom.
inline __attribute__((always_inline)) void FillRows(int x1, int x2, int y1, int y2,
                                                    uint8_t colour) {
  if (x2 - x1 < 8)
    FillNarrowRows(x1, x2, y1, y2, colour);
  else
    FillWideRows(x1, x2, y1, y2, colour);
}

// The pixels y1..y2 (on the screen, y1 <= y2) of column x in one colour.
inline void FillColumn(int x, int y1, int y2, uint8_t colour) {
  uint8_t* pixel = g_screen + y1 * kScreenWidth + x;
  int y = y1;
  // up to the first pixel that changes, then on to the last one
  while (*pixel == colour) {
    if (++y > y2) return;
    pixel += kScreenWidth;
  }
  const int first = y;
  int last = y;
  for (; y <= y2; ++y, pixel += kScreenWidth) {
    if (*pixel == colour) continue;
    *pixel = colour;
    last = y;
  }
  g_changed.Add(x, first, x, last);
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

// For each byte b, eight bytes in screen order that are 0xFF where bit
// 7 - i of b is set: a glyph row's bits spread over its eight pixels.
struct InkMasks {
  uint64_t of[256];
  InkMasks() {
    for (int b = 0; b < 256; ++b) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = (b & (0x80 >> i)) ? 0xFF : 0x00;
      std::memcpy(&of[b], bytes, sizeof of[b]);
    }
  }
};
const InkMasks kInkMasks;

// Eight pixels of row y from x (all on the screen): the glyph row's ink in
// the foreground, the rest in the background unless `masked` keeps it.
inline void WriteGlyphRow(int x, int y, unsigned char bits, bool masked) {
  uint8_t* at = g_screen + y * kScreenWidth + x;
  const uint64_t ink = kInkMasks.of[bits];
  const uint64_t old = Load8(at);
  const uint64_t around = masked ? old : kEveryByte * g_text_background;
  const uint64_t now = ((kEveryByte * g_text_foreground) & ink) | (around & ~ink);
  if (now == old) return;
  Store8(at, now);
  g_changed.Add(x + FirstNonZeroByte(now ^ old), y, x + LastNonZeroByte(now ^ old), y);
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
  for (int r = first; r < end; ++r) WriteGlyphRow(x, y + r, rows[r], masked);
}

}  // namespace

void SetCallLog(std::string* log) { g_recorder = log; }

const uint8_t* ScreenPixels() { return g_screen; }

// ---------------------------------------------------------------- modes

int vga_init() {
  Record("vga_init");
  return 0;
}

int vga_setmode(int mode) {
  Record("vga_setmode %d", mode);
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
  g_unshown = false;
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
  Record("gl_setcontextvga %d", mode);
  return 0;
}

int vga_setmousesupport(int on) {
  Record("vga_setmousesupport %d", on);
  return 0;
}

int vga_white() { return 15; }

// ---------------------------------------------------------------- text

void gl_setfont(int width, int height, const unsigned char* font) {
  Record("gl_setfont %d %d", width, height);
  g_font_width = width;
  g_font_height = height;
  g_font = font;
}

void gl_setwritemode(int mode) {
  Record("gl_setwritemode %d", mode);
  g_write_mode = mode;
}

void gl_setfontcolors(int background, int foreground) {
  Record("gl_setfontcolors %d %d", background, foreground);
  g_text_background = static_cast<uint8_t>(background);
  g_text_foreground = static_cast<uint8_t>(foreground);
}

void gl_write(int x, int y, const char* text) {
  Record("gl_write %d %d %s", x, y, text);
  for (const char* p = text; *p; ++p, x += g_font_width)
    DrawGlyph(x, y, static_cast<unsigned char>(*p));
}

// ---------------------------------------------------------------- drawing

void gl_clearscreen(int colour) {
  Record("gl_clearscreen %d", colour);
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
  if (g_recorder) return RecordThenDraw(SetPixel, "gl_setpixel %d %d %d", x, y, colour);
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
    if (left <= right) FillRows(left, right, y1, y1, c);
    return;
  }
  if (x1 == x2) {
    if (static_cast<unsigned>(x1) >= static_cast<unsigned>(kScreenWidth)) return;
    int top = y1, bottom = y2;
    if (top > bottom) std::swap(top, bottom);
    if (top < 0) top = 0;
    if (bottom > kScreenHeight - 1) bottom = kScreenHeight - 1;
    if (top <= bottom) FillColumn(x1, top, bottom, c);
    return;
  }
  PlotSlantedLine(x1, y1, x2, y2, c);
}
}  // namespace

void gl_line(int x1, int y1, int x2, int y2, int colour) {
  if (g_recorder)
    return RecordThenDraw(DrawLine, "gl_line %d %d %d %d %d", x1, y1, x2, y2, colour);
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
    FillRows(static_cast<int>(left), static_cast<int>(right), static_cast<int>(top),
             static_cast<int>(bottom), c);
}
}  // namespace

void gl_fillbox(int x, int y, int width, int height, int colour) {
  if (g_recorder)
    return RecordThenDraw(FillBox, "gl_fillbox %d %d %d %d %d", x, y, width, height, colour);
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
  if (g_recorder) return RecordThenDraw(DrawCircle, "gl_circle %d %d %d %d", x, y, radius, colour);
  DrawCircle(x, y, radius, colour);
}

// ---------------------------------------------------------------- input

void mouse_setposition(int x, int y) {
  Record("mouse_setposition %d %d", x, y);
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
  if (!g_changed.Empty()) {
    if (!backend::InputWaiting()) {
      Show();
    } else {
      const int64_t now = backend::Microseconds();
      if (!g_unshown) {
        g_unshown = true;
        g_unshown_since = now;
      } else if (now - g_unshown_since >= kLongestUnshownMicroseconds) {
        Show();
      }
    }
  }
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
  Record("mouse_close");
  backend::CloseMouse();
}

int vga_getkey() {
  int key = 0;
  if (g_lost || StopSignal() || !backend::TakeKey(&key) || g_lost) return 0;
  return key != 0 ? key : 1;
}
