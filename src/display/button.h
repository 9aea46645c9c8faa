// The labelled rectangle behind every button on the screens. Apart from
// `press`, which no screen calls, it draws nothing itself: the screens pass
// its values to DrawButton and ButtonPress and test positions against them.
#pragma once

#include <string>

class Object {
 public:
  Object() = default;

  // Stores the rectangle, colour and label, and centres the label at
  // 8 pixels per character (divisions truncate toward zero).
  void SetValues(int x, int y, int x2, int y2, int color, std::string text);

  int getX() const { return x; }
  int getY() const { return y; }
  int getX2() const { return x2; }
  int getY2() const { return y2; }
  int getColor() const { return color; }
  int getW() const { return x2 - x; }
  int getH() const { return y2 - y; }
  int getTextX() const { return textX; }
  int getTextY() const { return textY; }

  // The label as NUL-terminated characters in one buffer shared by all
  // Objects: valid until the next getText call on any of them.
  const char* getText() const;

  // Writes the label at the top left corner of the screen.
  virtual void press();

 protected:
  ~Object() = default;  // never deleted through a base pointer

 private:
  int x = 0;
  int y = 0;
  int x2 = 0;
  int y2 = 0;
  int textX = 0;
  int textY = 0;
  int color = 0;
  std::string text;
};

class Button final : public Object {
 public:
  void press() override;
};
