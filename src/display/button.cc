/*
 * Centres a button's label when its rectangle is set, and copies the label into one shared buffer
 * each time it is asked for.
 */
#include "display/button.h"

#include <cstring>
#include <utility>
#include <vector>

#include "display/vga.h"

void Object::SetValues(int x_, int y_, int x2_, int y2_, int color_, std::string text_) {
  x = x_;
  y = y_;
  x2 = x2_;
  y2 = y2_;
  color = color_;
  text = std::move(text_);
  const int w = x2 - x;
  const int n = static_cast<int>(text.size());
  // From x = 100 to 180 with 4 characters: 100 + 1 + (80 - 32) / 2 = 125.
  textX = x + 1 + (w - 8 * n) / 2;
  textY = y + (y2 - y) / 2 - 2;
}

const char* Object::getText() const {
  // one buffer for all labels; it grows to the longest label seen
  static std::vector<char> c;
  if (c.size() < text.size() + 1) c.resize(text.size() + 1);
  std::memcpy(c.data(), text.c_str(), text.size() + 1);
  return c.data();
}

void Object::press() { gl_write(0, 0, getText()); }

void Button::press() { Object::press(); }
