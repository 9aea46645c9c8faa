#include "display/present_rule.h"

#include <cstdint>

#include "display/backend.h"

namespace present_rule {
namespace {

// The longest a change is held back while input keeps waiting.
constexpr int64_t kLongestUnshownMicroseconds = 8000;
bool g_unshown = false;       // changes are held back
int64_t g_unshown_since = 0;  // since when, by backend::Microseconds

}  // namespace

bool ShowNow() {
  if (!backend::InputWaiting()) return true;
  const int64_t now = backend::Microseconds();
  if (!g_unshown) {
    g_unshown = true;
    g_unshown_since = now;
    return false;
  }
  return now - g_unshown_since >= kLongestUnshownMicroseconds;
}

void Shown() { g_unshown = false; }

}  // namespace present_rule
