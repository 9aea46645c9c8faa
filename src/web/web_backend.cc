// The backend for the browser: the screen drawn into the page's canvas,
// input from the page's pointer and keyboard events. The page's script
// (site/objedit-page.js, as Module.objeditPage) owns the canvas and the
// queues of input; this file is the seam between it and the core.
//
// The one place objedit's run gives the browser control is the wait for
// input (-sASYNCIFY): the canvas shows what was drawn, the page handles its
// events, and the next one resumes the run.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/targets.h"
#include "display/vga.h"
#include "image/palette.h"
#include "web/level_view.h"
#include "web/page_requests.h"

namespace {

EM_JS(void, PageSetTitle, (const char* title), {
  Module.objeditPage.setTitle(UTF8ToString(title));
});

// The palette as the canvas's 256 pixels, given once the screen is open.
EM_JS(int, PageOpen, (const uint32_t* colours, char* reason, int size), {
  const why = Module.objeditPage.open(HEAPU32.slice(colours >> 2, (colours >> 2) + 256));
  if (!why) return 1;
  stringToUTF8(why, reason, size);
  return 0;
});

// The screen's targets (display/targets.h) as JSON, for the page's
// magnified views of them (site/touch-targets.js), which take the last
// ones from the page when they come after the first frame.
EM_JS(void, PageTargets, (const char* json), {
  Module.objeditPage.screenTargets = JSON.parse(UTF8ToString(json));
  if (Module.objeditTargets) Module.objeditTargets.show(Module.objeditPage.screenTargets);
});

EM_JS(void, PageClose, (), {
  Module.objeditPage.close();
  if (Module.objeditTargets) Module.objeditTargets.closed();
});

// The screen as the canvas's pixels, of which the rectangle changed; the
// targets' views copy what changed of them from the canvas.
EM_JS(void, PagePresent, (const uint32_t* pixels, int x, int y, int w, int h), {
  Module.objeditPage.present(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), x, y, w, h);
  if (Module.objeditTargets) Module.objeditTargets.presented(x, y, w, h);
});

// 1 and the event in `out` (x, y, button), or 0 when none is waiting.
EM_JS(int, PageTakeMouse, (int* out), {
  const event = Module.objeditPage.takeMouse();
  if (!event) return 0;
  HEAP32[out >> 2] = event.x;
  HEAP32[(out >> 2) + 1] = event.y;
  HEAP32[(out >> 2) + 2] = event.button ? 1 : 0;
  return 1;
});

EM_JS(int, PageTakeKey, (), { return Module.objeditPage.takeKey(); });

EM_JS(int, PageInputWaiting, (), { return Module.objeditPage.inputWaiting() ? 1 : 0; });

EM_JS(double, PageNow, (), { return performance.now(); });

EM_JS(void, PageCloseMouse, (), { Module.objeditPage.closeMouse(); });

// Shows the text in the page; resumes once the user dismissed it.
EM_ASYNC_JS(void, PageShowMessage, (const char* text, int error), {
  await Module.objeditPage.showMessage(UTF8ToString(text), !!error);
});

bool g_open = false;
bool g_mouse_closed = false;

// The targets last given to the page, by TargetsVersion.
int g_targets_shown = -1;

// The targets as JSON: [{"name", "targets": [{"label", "x", "y", "x2",
// "y2", "columns", "rows"}]}], quotes and backslashes in the screens'
// names escaped; a control character, which no name holds, is left out.
// Room for the most a screen can name, each label at its longest escaped.
char g_targets_json[kMostTargetGroups * (64 + kMostTargets * (2 * kTargetLabelSize + 128))];

const char* TargetsJson() {
  char* out = g_targets_json;
  auto put = [&out](const char* format, auto... values) {
    out += std::snprintf(out, g_targets_json + sizeof g_targets_json - out, format, values...);
  };
  auto text = [&out](const char* value) {
    *out++ = '"';
    for (const char* c = value; *c; ++c) {
      if (*c == '"' || *c == '\\') *out++ = '\\';
      if (static_cast<unsigned char>(*c) >= 0x20) *out++ = *c;
    }
    *out++ = '"';
  };
  *out++ = '[';
  for (int g = 0; g < TargetGroupCount(); ++g) {
    const TargetGroup& group = TargetGroupAt(g);
    put("%s{\"name\":", g > 0 ? "," : "");
    text(group.name());
    put("%s", ",\"targets\":[");
    for (int i = 0; i < group.size(); ++i) {
      const Target& t = group[i];
      put("%s{\"label\":", i > 0 ? "," : "");
      text(t.label);
      put(",\"x\":%d,\"y\":%d,\"x2\":%d,\"y2\":%d,\"columns\":%d,\"rows\":%d}", t.x, t.y, t.x2,
          t.y2, t.columns, t.rows);
    }
    put("%s", "]}");
  }
  *out++ = ']';
  *out = '\0';
  return g_targets_json;
}

// The palette as the canvas takes its pixels: R, G, B, A in memory, that
// is little-endian words 0xAABBGGRR.
uint32_t g_canvas_colours[256];
// The screen in those pixels, converted here rather than in the page's
// script: the script took some 25 ms over the first frame's 307,200
// pixels, before the browser had optimised it.
std::vector<uint32_t> g_canvas_pixels;

}  // namespace

namespace backend {

void SetWindowTitle(const std::string& title) { PageSetTitle(title.c_str()); }

bool Open(std::string* reason) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t argb = PaletteArgb(i);
    g_canvas_colours[i] = 0xFF000000u | (argb & 0xFFu) << 16 | (argb & 0xFF00u) | (argb >> 16 & 0xFFu);
  }
  g_canvas_pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u);
  char why[256] = "";
  if (!PageOpen(g_canvas_colours, why, sizeof why)) {
    *reason = why;
    return false;
  }
  g_open = true;
  g_mouse_closed = false;
  return true;
}

void Close() {
  if (g_open) PageClose();
  g_open = false;
}

void Present(const uint8_t* screen, const ScreenRect& changed) {
  for (int row = changed.y; row < changed.y + changed.h; ++row) {
    const int start = row * kScreenWidth + changed.x;
    for (int at = start; at < start + changed.w; ++at) g_canvas_pixels[at] = g_canvas_colours[screen[at]];
  }
  // the targets of a new screen before its pixels, so that its views are
  // drawn from them
  if (TargetsVersion() != g_targets_shown) {
    g_targets_shown = TargetsVersion();
    PageTargets(TargetsJson());
  }
  PagePresent(g_canvas_pixels.data(), changed.x, changed.y, changed.w, changed.h);
}

// the page's requests are served here too, between two passes
bool TakeMouseEvent(MouseEvent* event, bool may_wait) {
  page_requests::Serve();
  if (g_mouse_closed) return false;
  if (may_wait && !PageInputWaiting()) {
    level_view::BeforeWait();  // every input taken: the level beside the canvas
    page_requests::WaitForPage();
    page_requests::Serve();
  }
  int taken[3];
  if (!PageTakeMouse(taken)) return false;
  *event = MouseEvent{taken[0], taken[1], taken[2] != 0};
  return true;
}

bool TakeKey(int* key) {
  const int taken = PageTakeKey();
  if (taken == 0) return false;
  *key = taken;
  return true;
}

bool InputWaiting() { return PageInputWaiting() != 0; }

int64_t Microseconds() { return static_cast<int64_t>(PageNow() * 1000.0); }

// A page cannot put the system's pointer anywhere; its next event is where
// the pointer really is.
void MoveMouse(int, int) {}

void CloseMouse() {
  g_mouse_closed = true;
  PageCloseMouse();
}

bool ShowMessage(const std::string& text, bool error) {
  PageShowMessage(text.c_str(), error ? 1 : 0);
  return true;
}

}  // namespace backend
