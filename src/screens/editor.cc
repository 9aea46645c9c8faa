// The object editor: the palette of sixteen colour buttons across the top,
// the picture magnified below the middle of the screen. Holding a mouse
// button over a palette button picks its colour, over a cell paints it; a
// key hands the picture on to the save dialog.
#include "screens/editor.h"

#include "display/button.h"
#include "display/pointer.h"
#include "display/primitives.h"
#include "display/targets.h"
#include "display/vga.h"
#include "store/store.h"
#include "store/unsaved_picture.h"

namespace {

// ---------------------------------------------------------------- palette

constexpr int kPaletteSize = 16;
constexpr int kPaletteRowLength = 8;  // indices 0-7 on the top row, 8-15 below
constexpr int kPaletteButtonWidth = 80;
constexpr int kTopRowTop = 1;
constexpr int kTopRowBottom = 50;
constexpr int kSecondRowTop = 52;
constexpr int kSecondRowBottom = 102;
constexpr int kButtonColour = 1;  // every face is blue; only the label names the colour

// The names of the default palette's colours, in palette-index order.
constexpr const char* kColourNames[kPaletteSize] = {
    "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "grey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

// New pointer rows at which every palette button is drawn again.
constexpr int kFullPaletteRows[] = {51, 52, 110};

// ---------------------------------------------------------------- canvas

constexpr int kCanvasX = 280;
constexpr int kCanvasY = 288;
constexpr int kCanvasX2 = 360;
constexpr int kCanvasY2 = 348;
constexpr int kCellPitch = 5;
constexpr int kGridColour = 15;
constexpr int kFrameFill = 0;

// The frame grown by 7 pixels on every side: kBoxLeft < X <= kBoxRight and
// kBoxTop < Y <= kBoxBottom.
constexpr int kBoxLeft = 272;
constexpr int kBoxRight = 367;
constexpr int kBoxTop = 280;
constexpr int kBoxBottom = 355;

// ---------------------------------------------------------------- start

// Where the mouse is put: bare background, so the first event's erase and
// palette repair there harm nothing.
constexpr RememberedPosition kMouseStart{320, 240};
// White, so that a press on a new, all-black picture before any pick shows.
constexpr int kFirstColour = 15;

// The first palette index whose button holds (X, Y) strictly inside, or -1.
int PaletteIndexAt(const Button (&palette)[kPaletteSize], int X, int Y) {
  for (int i = 0; i < kPaletteSize; ++i)
    if (InsideStrictly(X, Y, palette[i])) return i;
  return -1;
}

int CellX(int column) { return kCanvasX + kCellPitch * column; }
int CellY(int row) { return kCanvasY + kCellPitch * row; }

// The frame, then every cell column by column; neighbouring cells share
// their border lines, which makes the white grid.
void DrawCanvas(const ObjectImage& picture) {
  gl_drawrec(kCanvasX, kCanvasY, kCanvasX2, kCanvasY2, kGridColour, kFrameFill);
  for (int c = 0; c < kImageColumns; ++c)
    for (int r = 0; r < kImageRows; ++r)
      gl_drawrec(CellX(c), CellY(r), CellX(c) + kCellPitch, CellY(r) + kCellPitch, kGridColour,
                 picture[CellIndex(c, r)]);
}

// What a finger must hit: the palette and the canvas's cells (a function
// of its own, outside Making's loop: targets.h).
__attribute__((noinline)) void NameTargets(const Button (&palette)[kPaletteSize]) {
  TargetGroup colours("colours");
  for (const Button& button : palette) colours.Add(TargetOf(button));
  TargetGroup grid("grid");
  grid.Add(MakeTarget("the picture's grid", kCanvasX, kCanvasY, kCanvasX2, kCanvasY2, kImageColumns,
                      kImageRows));
  SetTargets({colours, grid});
}

}  // namespace

Next Making(int n, const std::string& store, UnsavedPicture* unsaved) {
  Button palette[kPaletteSize];
  ObjectImage picture;
  int current_colour = kFirstColour;
  RememberedPosition pointer = kMouseStart;
  bool held = false;  // a mouse button was down at the last event

  // set up
  for (int i = 0; i < kPaletteSize; ++i) {
    const int place = i % kPaletteRowLength;
    const bool top_row = i < kPaletteRowLength;
    palette[i].SetValues(kPaletteButtonWidth * place, top_row ? kTopRowTop : kSecondRowTop,
                         kPaletteButtonWidth * place + kPaletteButtonWidth - 1,
                         top_row ? kTopRowBottom : kSecondRowBottom, kButtonColour,
                         kColourNames[i]);
  }
  gl_clearscreen(0);
  // the pointer first shows at the first mouse event
  mouse_setposition(kMouseStart.x, kMouseStart.y);
  for (const Button& button : palette) DrawButton(button);
  LoadImage(n, picture, store);
  const ObjectImage start = picture;
  // the kind it started from, which keeps it in the history as that kind's
  const int kind = n >= 1 && n <= kKindCount ? n - 1 : -1;
  // the picture as the unsaved entry last kept it; nothing is written for
  // a press that painted nothing (a colour picked, the release of the
  // menu's click)
  ObjectImage kept = start;
  auto keep = [&] {
    if (!unsaved || picture == kept) return;
    unsaved->Update(picture, kind);
    kept = picture;
  };
  DrawCanvas(picture);
  NameTargets(palette);

  for (;;) {
    if (mouse_update()) {
      DrawPointer(pointer.x, pointer.y, kEraseColour);

      // repair the button the pointer was erased on and its neighbours by
      // index, which its circle may reach, in this order
      const int under = PaletteIndexAt(palette, pointer.x, pointer.y);
      if (under >= 0) {
        DrawButton(palette[under]);
        if (under != 0) DrawButton(palette[under - 1]);
        if (under != kPaletteSize - 1) DrawButton(palette[under + 1]);
        DrawButton(palette[under < kPaletteRowLength ? under + kPaletteRowLength
                                                            : under - kPaletteRowLength]);
      }

      pointer = {mouse_getx(), mouse_gety()};
      for (int row : kFullPaletteRows) {
        if (pointer.y == row) {
          for (const Button& button : palette) DrawButton(button);
        }
      }
      if (InsideHalfOpenBox(pointer.x, pointer.y, kBoxLeft, kBoxRight, kBoxTop, kBoxBottom))
        DrawCanvas(picture);
      DrawPointer(pointer.x, pointer.y, kPointerColour);

      if (mouse_getbutton()) {
        const int picked = PaletteIndexAt(palette, pointer.x, pointer.y);
        if (picked >= 0) {
          ButtonPress(palette[picked]);
          current_colour = picked;
        }
        // the painted cell shows at the next canvas draw, not now
        for (int c = 0; c < kImageColumns; ++c)
          for (int r = 0; r < kImageRows; ++r)
            if (InsideStrictly(pointer.x, pointer.y, CellX(c), CellY(r), CellX(c) + kCellPitch,
                               CellY(r) + kCellPitch))
              picture[CellIndex(c, r)] = current_colour;
      }
      // a stroke ends at the button's release: what it painted is kept
      if (held && !mouse_getbutton()) keep();
      held = mouse_getbutton();
    }
    if (vga_getkey()) {
      keep();
      return ToSaveDialog(picture, picture == start, kind);
    }
    if (ScreenLost())
      return ToEndOfLostScreen(picture == start ? nullptr : &picture, unsaved, store, kind);
    if (const int signal = ScreenStopSignal()) {
      return ToEndBySignal(signal, &picture, unsaved, store, kind);
    }
  }
}
