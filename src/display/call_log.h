// A log of the drawing and input calls made, for tests that check the order
// of drawing and of the ways out. Off (and free) unless a log is given.
#pragma once

#include <string>

// Every later call appends one line such as "gl_line 0 1 79 1 9".
// nullptr stops recording.
void SetCallLog(std::string* log);

// ------------------------------------------------- for the calls themselves

namespace call_log {

// The log being kept, or nullptr; read inline by every call.
extern std::string* g_log;

// Appends one formatted line to the log being kept.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line of the call log. The log is off but in tests, and a pass makes
// hundreds of calls, so the check is made here, inline.
template <typename... Values>
inline void Record(const char* format, Values... values) {
  if (!g_log) return;
  if constexpr (sizeof...(values) == 0)
    Line("%s", format);
  else
    Line(format, values...);
}

// A drawing call while the log is kept: its line, then the drawing. Kept
// apart, and entered as the call's last step, so that while no log is kept
// a drawing call holds nothing across a call and saves no registers for it:
// a pass makes hundreds of calls of a few pixels each.
template <typename... Values>
__attribute__((noinline, cold)) void RecordThenDraw(void (*draw)(Values...), const char* format,
                                                    Values... values) {
  Line(format, values...);
  draw(values...);
}

}  // namespace call_log
