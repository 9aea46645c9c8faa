/*
 * Holds the current screen's labelled rectangles, in groups, in fixed storage that others read by
 * index. SetTargets replaces the whole set and raises a version number, so a reader that kept the
 * last number can tell that the set was replaced. Exceeding a fixed limit aborts the program.
 */
#include "display/targets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/button.h"

namespace {

// fixed arrays, set at each screen's set-up
TargetGroup g_target_groups[kMostTargetGroups] = {TargetGroup(""), TargetGroup("")};
// Slots from this index on may still hold groups of an earlier set.
int g_target_group_count = 0;
int g_targets_version = 0;

// a screen that names more than there is room for: its fault, stop at once
[[noreturn]] void TooMany(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what);
  std::abort();
}

}  // namespace

Target MakeTarget(const char* label, int x, int y, int x2, int y2, int columns, int rows) {
  Target target{};
  // Equality is refused too, because strcpy also writes the terminating zero.
  if (std::strlen(label) >= sizeof target.label)
    TooMany(__FILE__, __LINE__, "a target's label longer than kTargetLabelSize - 1");
  std::strcpy(target.label, label);
  target.x = x;
  target.y = y;
  target.x2 = x2;
  target.y2 = y2;
  target.columns = columns;
  target.rows = rows;
  return target;
}

Target TargetOf(const Object& button) {
  return MakeTarget(button.getText(), button.getX(), button.getY(), button.getX2(), button.getY2());
}

void TargetGroup::Add(const Target& target) {
  if (size_ == kMostTargets) TooMany(__FILE__, __LINE__, "more targets in a group than kMostTargets");
  targets_[size_++] = target;
}

void SetTargets(std::initializer_list<TargetGroup> groups) {
  if (groups.size() > kMostTargetGroups)
    TooMany(__FILE__, __LINE__, "more target groups than kMostTargetGroups");
  g_target_group_count = 0;
  for (const TargetGroup& group : groups) g_target_groups[g_target_group_count++] = group;
  // Rises even when the new groups equal the old ones.
  ++g_targets_version;
}

// A count of 0 still installs one group, with no targets.
__attribute__((noinline)) void SetButtonTargets(const char* name, const Button* buttons, int count) {
  TargetGroup group(name);
  for (int i = 0; i < count; ++i) group.Add(TargetOf(buttons[i]));
  SetTargets({group});
}

int TargetGroupCount() { return g_target_group_count; }

// The index is not checked, and the next SetTargets may overwrite the group referred to.
const TargetGroup& TargetGroupAt(int i) { return g_target_groups[i]; }

int TargetsVersion() { return g_targets_version; }
