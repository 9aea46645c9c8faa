// The software pointer and the three ways of testing a position against a
// rectangle.
#pragma once

class Object;

constexpr int kPointerColour = 15;  // drawn white
constexpr int kEraseColour = 0;     // erased black

// A circle of radius 3 about (x, y) and the pixel at its centre.
void DrawPointer(int x, int y, int colour);

// Strict interior: x < X < x2 and y < Y < y2; the border does not count.
bool InsideStrictly(int X, int Y, int x, int y, int x2, int y2);
bool InsideStrictly(int X, int Y, const Object& button);

// Margin: the rectangle grown by 9 pixels on every side.
bool InsideMargin(int X, int Y, int x, int y, int x2, int y2);
bool InsideMargin(int X, int Y, const Object& button);

// Half-open box: a < X <= b and c < Y <= d.
bool InsideHalfOpenBox(int X, int Y, int a, int b, int c, int d);

// The remembered position: where a screen last drew its pointer.
struct RememberedPosition {
  int x;
  int y;
};
