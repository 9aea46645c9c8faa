/*
 * Draws the pointer and tests positions against rectangles; the overloads taking a button forward
 * its corners.
 */
#include "display/pointer.h"

#include "display/button.h"
#include "display/vga.h"

void DrawPointer(int x, int y, int colour) {
  gl_circle(x, y, 3, colour);
  gl_setpixel(x, y, colour);
}

bool InsideStrictly(int X, int Y, int x, int y, int x2, int y2) {
  return x < X && X < x2 && y < Y && Y < y2;
}

bool InsideStrictly(int X, int Y, const Object& button) {
  return InsideStrictly(X, Y, button.getX(), button.getY(), button.getX2(), button.getY2());
}

bool InsideMargin(int X, int Y, int x, int y, int x2, int y2) {
  // With x = 100 and x2 = 200, X passes from 91 to 209.
  return x - 10 < X && X < x2 + 10 && y - 10 < Y && Y < y2 + 10;
}

bool InsideMargin(int X, int Y, const Object& button) {
  return InsideMargin(X, Y, button.getX(), button.getY(), button.getX2(), button.getY2());
}

// Bounds come paired by axis, not by corner as above.
bool InsideHalfOpenBox(int X, int Y, int a, int b, int c, int d) {
  return a < X && X <= b && c < Y && Y <= d;
}
