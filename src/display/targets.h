// What the user must hit on the screen showing, as that screen names it:
// groups of targets, each the rectangle the screen draws for it. Each
// screen names its own at set-up, from the rectangles it draws and tests;
// a backend that shows them apart from the screen reads them as it
// presents (the browser's page magnifies them for a finger on a phone).
// Nothing on the screen depends on them.
//
// A screen names them from a function of its own, outside its loop: the
// web build instruments every call of a function that waits for input
// (-sASYNCIFY), so calls made there cost more code (noinline keeps them out).
#pragma once

#include <initializer_list>

class Button;
class Object;

constexpr int kTargetLabelSize = 24;  // the longest label and its NUL
constexpr int kMostTargets = 16;      // in one group: the palette's
constexpr int kMostTargetGroups = 2;  // on one screen: the editor's

struct Target {
  char label[kTargetLabelSize];  // what it is, in the screen's words ("red", "New Object")
  int x, y, x2, y2;              // the rectangle drawn for it, both corners in it
  int columns, rows;             // a grid of equal cells across and down; 1 x 1 for a button
};

// A target of one cell, or with `columns` and `rows` a grid of them. A
// label too long for one is a fault of the screen's: it aborts.
Target MakeTarget(const char* label, int x, int y, int x2, int y2, int columns = 1, int rows = 1);
// A button's rectangle, labelled with its label.
Target TargetOf(const Object& button);

class TargetGroup {
 public:
  // `name`, what the targets are together ("grid", "colours"), lives as
  // long as the program
  explicit TargetGroup(const char* name) : name_(name) {}
  // After the ones before; more than kMostTargets abort.
  void Add(const Target& target);

  const char* name() const { return name_; }
  int size() const { return size_; }
  const Target& operator[](int i) const { return targets_[i]; }

 private:
  const char* name_;
  int size_ = 0;
  Target targets_[kMostTargets];
};

// The screen's targets, in place of the screen before's; more than
// kMostTargetGroups abort.
void SetTargets(std::initializer_list<TargetGroup> groups);

// The screen's targets: one group, `name`, of `count` buttons in order.
void SetButtonTargets(const char* name, const Button* buttons, int count);

// The targets named last, and a count that changes with each SetTargets,
// for a backend to see that they changed.
int TargetGroupCount();
const TargetGroup& TargetGroupAt(int i);
int TargetsVersion();
