#include "screens/main_menu.h"

#include <algorithm>
#include <cstring>

#include "display/pointer.h"
#include "display/targets.h"
#include "display/vga.h"

namespace {

constexpr const char* kBanner = "Veskv1.02";
constexpr int kBannerX = 0;
constexpr int kBannerY = 5;
constexpr int kHighlightColour = 4;  // red

// A menu entry: its text, where it is written and its half-open hot box.
struct MenuEntry {
  const char* text;
  int x, y;
  // For "New Object", X from 258 to 342 is inside while 257 is not.
  int left, right, top, bottom;  // left < X <= right, top < Y <= bottom
};

constexpr MenuEntry kEntries[3] = {
    {"New Object", 260, 150, 257, 342, 147, 159},
    {"Open Object", 257, 180, 254, 344, 177, 189},
    {"Exit", 280, 210, 277, 309, 207, 219},
};
// These values index kEntries, so both must keep the same order.
enum Entry { kNewObject = 0, kOpenObject = 1, kExit = 2 };

bool InHotBox(const MenuEntry& entry, int X, int Y) {
  return InsideHalfOpenBox(X, Y, entry.left, entry.right, entry.top, entry.bottom);
}

// The entries, red where (X, Y) lies in the hot box, white elsewhere.
void WriteEntries(int X, int Y) {
  for (const MenuEntry& entry : kEntries) {
    const bool highlighted = InHotBox(entry, X, Y);
    if (highlighted) gl_setfontcolors(0, kHighlightColour);
    gl_write(entry.x, entry.y, entry.text);
    // The font colours stay set between writes: without this the entries below and the banner
    // would turn red too.
    if (highlighted) gl_setfontcolors(0, vga_white());
  }
}

// The entries as the targets a finger must hit: each its hot box and its
// text's character cells together, since "Exit"'s box ends short of its
// text (a function of its own, outside the menu's loop: targets.h).
__attribute__((noinline)) void NameTargets() {
  TargetGroup menu("menu");
  for (const MenuEntry& entry : kEntries) {
    const int text_right = entry.x + 8 * static_cast<int>(std::strlen(entry.text)) - 1;
    const int text_bottom = entry.y + 7;
    menu.Add(MakeTarget(entry.text, std::min(entry.left + 1, entry.x), std::min(entry.top + 1, entry.y),
                        std::max(entry.right, text_right), std::max(entry.bottom, text_bottom)));
  }
  SetTargets({menu});
}

}  // namespace

bool StartUp() {
  vga_init();
  if (vga_setmode(kGraphicsMode) != 0) return false;
  gl_setcontextvga(kGraphicsMode);
  vga_setmousesupport(1);
  gl_setfont(8, 8, gl_font8x8);
  gl_setwritemode(kWriteMasked | kFontOneBitPerPixel);
  gl_setfontcolors(0, vga_white());
  gl_write(kBannerX, kBannerY, kBanner);
  for (const MenuEntry& entry : kEntries) gl_write(entry.x, entry.y, entry.text);
  return true;
}

Next RunMainMenu() {
  RememberedPosition pointer{300, 240};
  mouse_setposition(pointer.x, pointer.y);
  DrawPointer(pointer.x, pointer.y, kPointerColour);
  NameTargets();

  for (;;) {
    if (mouse_update()) {
      DrawPointer(pointer.x, pointer.y, kEraseColour);
      pointer = {mouse_getx(), mouse_gety()};
      // every text again: this repairs whatever the erased pointer crossed
      WriteEntries(pointer.x, pointer.y);
      gl_write(kBannerX, kBannerY, kBanner);
      DrawPointer(pointer.x, pointer.y, kPointerColour);
      if (mouse_getbutton()) {
        if (InHotBox(kEntries[kNewObject], pointer.x, pointer.y)) return ToEditor(0);
        if (InHotBox(kEntries[kOpenObject], pointer.x, pointer.y)) return ToOpenDialog();
        if (InHotBox(kEntries[kExit], pointer.x, pointer.y)) return ToEnd();
      }
    }
    if (vga_getkey()) return ToEnd();
    if (ScreenLost()) return ToEndOfLostScreen();
    if (const int signal = ScreenStopSignal()) return ToEndBySignal(signal);
  }
}
