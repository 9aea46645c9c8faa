// The program's own drawing primitives: bordered rectangles and the raised
// and pressed looks of a button.
#pragma once

class Object;

// A rectangle with a one-pixel border and a filled interior; both corners
// belong to it.
void gl_drawrec(int x1, int y1, int x2, int y2, int border, int fill);

// The raised look: repaints every pixel from (x, y) to (x2, y2), light top
// and left edges in color + 8, then writes the label. w = x2 - x, h = y2 - y.
void DrawButton(int x, int y, int x2, int y2, int w, int h, int textX, int textY,
                int color, const char* label);

// The pressed look over a raised button: top edge in the face colour, left
// edge black, right and bottom edges light, then the label. Fills nothing.
void ButtonPress(int x, int y, int x2, int y2, int textX, int textY, int color,
                 const char* label);

// The same for one button, its values read through its accessors in
// parameter order.
void DrawButton(const Object& button);
void ButtonPress(const Object& button);
