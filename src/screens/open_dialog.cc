#include "screens/open_dialog.h"

#include "display/button.h"
#include "display/pointer.h"
#include "display/primitives.h"
#include "display/targets.h"
#include "display/vga.h"
#include "store/store.h"

namespace {

// Kind button i spans x 160 + 120i to 240 + 120i, y 220 to 270; the preview
// of kind i starts at the same x, below the buttons.
constexpr int kKindLeft = 160;
constexpr int kKindStep = 120;
constexpr int kKindWidth = 80;
constexpr int kButtonTop = 220;
constexpr int kButtonBottom = 270;
constexpr int kButtonColour = 1;
constexpr int kPreviewTop = 288;
constexpr int kCellSize = 5;

int KindX(int kind) { return kKindLeft + kKindStep * kind; }

// Each cell is a solid 6 x 6 square at a 5-pixel pitch, drawn column by
// column, so every cell paints over the edges it shares with the cells
// drawn before it: 5 x 5 squares without a grid, the last column and row
// one pixel larger.
void DrawPreview(int x0, const ObjectImage& picture) {
  for (int c = 0; c < kImageColumns; ++c) {
    for (int r = 0; r < kImageRows; ++r) {
      const int value = picture[CellIndex(c, r)];
      const int x = x0 + kCellSize * c;
      const int y = kPreviewTop + kCellSize * r;
      gl_drawrec(x, y, x + kCellSize, y + kCellSize, value, value);
    }
  }
}

// The preview grown by 9 pixels on every side, open at the left and top.
bool InPreviewBox(int X, int Y, int x0) {
  return InsideHalfOpenBox(X, Y, x0 - 10, x0 + 89, kPreviewTop - 10, kPreviewTop + 69);
}

}  // namespace

Next OpenFile(const std::string& path) {
  StorePictures pictures;
  OpenStore store = ReadStore(pictures[0], pictures[1], pictures[2], path);
  gl_clearscreen(0);
  // the mouse stays where the menu left it, and no pointer shows until it moves
  RememberedPosition pointer{0, 0};
  for (int kind = 0; kind < kKindCount; ++kind) DrawPreview(KindX(kind), pictures[kind]);

  Button kinds[kKindCount];
  for (int kind = 0; kind < kKindCount; ++kind)
    kinds[kind].SetValues(KindX(kind), kButtonTop, KindX(kind) + kKindWidth, kButtonBottom,
                          kButtonColour, kKindNames[kind]);
  for (const Button& button : kinds) DrawButton(button);
  SetButtonTargets("kinds", kinds, kKindCount);

  for (;;) {
    if (mouse_update()) {
      DrawPointer(pointer.x, pointer.y, kEraseColour);
      pointer = {mouse_getx(), mouse_gety()};
      // repair what the erased pointer may have covered near the new place;
      // a ring left further away stays until the pointer comes back
      for (int kind = 0; kind < kKindCount; ++kind)
        if (InPreviewBox(pointer.x, pointer.y, KindX(kind)))
          DrawPreview(KindX(kind), pictures[kind]);
      for (const Button& button : kinds)
        if (InsideMargin(pointer.x, pointer.y, button)) DrawButton(button);
      // a button held down counts, also one held since the menu's click
      if (mouse_getbutton()) {
        for (int kind = 0; kind < kKindCount; ++kind) {
          const Button& button = kinds[kind];
          if (!InsideStrictly(pointer.x, pointer.y, button)) continue;
          // the pressed look stays on screen until the editor clears it
          ButtonPress(button);
          store.Close();
          return ToEditor(kind + 1);
        }
      }
      DrawPointer(pointer.x, pointer.y, kPointerColour);
    }
    if (vga_getkey()) return ToEnd();
    if (ScreenLost()) return ToEndOfLostScreen();
    if (const int signal = ScreenStopSignal()) return ToEndBySignal(signal);
  }
}
