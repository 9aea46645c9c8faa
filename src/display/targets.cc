#include "display/targets.h"

#include <utility>

#include "display/button.h"

namespace {

std::vector<TargetGroup> g_targets;
int g_targets_version = 0;

}  // namespace

Target TargetOf(const Object& button) {
  return Target{button.getText(), button.getX(), button.getY(), button.getX2(), button.getY2()};
}

void SetTargets(std::vector<TargetGroup> groups) {
  g_targets = std::move(groups);
  ++g_targets_version;
}

const std::vector<TargetGroup>& CurrentTargets() { return g_targets; }

int TargetsVersion() { return g_targets_version; }
