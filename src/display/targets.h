// What the user must hit on the screen showing, as that screen names it:
// groups of targets, each the rectangle the screen draws for it. Each
// screen names its own at set-up, from the rectangles it draws and tests;
// a backend that shows them apart from the screen reads them as it
// presents (the browser's page magnifies them for a finger on a phone).
// Nothing on the screen depends on them.
#pragma once

#include <string>
#include <vector>

class Object;

struct Target {
  std::string label;  // what it is, in the screen's words ("red", "New Object")
  int x, y, x2, y2;   // the rectangle drawn for it, both corners in it
  int columns = 1;    // a grid of equal cells across and down
  int rows = 1;
};

// A button's rectangle, labelled with its label.
Target TargetOf(const Object& button);

struct TargetGroup {
  std::string name;  // what the targets are together ("grid", "colours")
  std::vector<Target> targets;  // in the screen's order
};

// The screen's targets, in place of the screen before's.
void SetTargets(std::vector<TargetGroup> groups);

// The targets named last, and a count that changes with each SetTargets,
// for a backend to see that they changed.
const std::vector<TargetGroup>& CurrentTargets();
int TargetsVersion();
