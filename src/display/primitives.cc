/*
 * Composes rectangles and button looks from lines, fills and text, the overloads taking a button
 * forwarding its values. Later calls paint over earlier ones, so the order decides shared corner
 * pixels.
 */
#include "display/primitives.h"

#include "display/button.h"
#include "display/vga.h"

void gl_drawrec(int x1, int y1, int x2, int y2, int border, int fill) {
  gl_line(x1, y1, x1, y2, border);  // left, top to bottom
  gl_line(x1, y1, x2, y1, border);  // top, left to right
  gl_line(x2, y2, x1, y2, border);  // bottom, right to left
  gl_line(x2, y2, x2, y1, border);  // right, bottom to top
  // For x1 = 10 and x2 = 20 the interior is 11 to 19, a width of 9.
  gl_fillbox(x1 + 1, y1 + 1, x2 - x1 - 1, y2 - y1 - 1, fill);
}

void DrawButton(int x, int y, int x2, int y2, int w, int h, int textX, int textY,
                int color, const char* label) {
  // The fill must come first, or it would cover the light edges and the label.
  gl_fillbox(x, y, w, h, color);
  gl_line(x, y, x2, y, color + 8);
  gl_line(x, y, x, y2, color + 8);
  gl_line(x2, y2, x2, y, color);
  gl_line(x2, y2, x, y2, color);
  gl_write(textX, textY, label);
}

void ButtonPress(int x, int y, int x2, int y2, int textX, int textY, int color,
                 const char* label) {
  gl_line(x, y, x2, y, color);
  // Drawn after the top edge, so (x, y) ends black; the bottom edge then turns (x, y2) light.
  gl_line(x, y, x, y2, 0);
  gl_line(x2, y2, x2, y, color + 8);
  gl_line(x2, y2, x, y2, color + 8);
  gl_write(textX, textY, label);
}

void DrawButton(const Object& button) {
  DrawButton(button.getX(), button.getY(), button.getX2(), button.getY2(), button.getW(),
             button.getH(), button.getTextX(), button.getTextY(), button.getColor(),
             button.getText());
}

void ButtonPress(const Object& button) {
  ButtonPress(button.getX(), button.getY(), button.getX2(), button.getY2(), button.getTextX(),
              button.getTextY(), button.getColor(), button.getText());
}
