// The bounds of the pixels changed since the last present, so that the
// window shows again only that part of the screen. For the screen core
// alone (see pixel_runs.h): internal linkage.
#pragma once

#include "display/backend.h"
#include "display/vga.h"

namespace {

class ChangedArea {
 public:
  bool Empty() const { return right_ < left_; }
  void Add(int x, int y) {
    added_ = true;
    if (x < left_) left_ = x;
    if (x > right_) right_ = x;
    if (y < top_) top_ = y;
    if (y > bottom_) bottom_ = y;
  }
  // The rectangle from (left, top) to (right, bottom), both included.
  void Add(int left, int top, int right, int bottom) {
    added_ = true;
    if (left < left_) left_ = left;
    if (right > right_) right_ = right;
    if (top < top_) top_ = top;
    if (bottom > bottom_) bottom_ = bottom;
  }
  void AddAll() { Add(0, 0, kScreenWidth - 1, kScreenHeight - 1); }
  // Whether anything was added since the last call.
  bool TakeAdded() {
    const bool added = added_;
    added_ = false;
    return added;
  }
  backend::ScreenRect Rect() const {
    return backend::ScreenRect{left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
  }
  void Clear() {
    const bool added = added_;
    *this = ChangedArea();
    added_ = added;
  }

 private:
  // inclusive; left past right while nothing changed
  int left_ = kScreenWidth;
  int top_ = kScreenHeight;
  int right_ = -1;
  int bottom_ = -1;
  bool added_ = false;
};

}  // namespace
