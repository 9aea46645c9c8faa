/*
 * Appends each line, cut at 159 characters, to the caller's string; Line uses g_log unchecked, so
 * Record tests it first.
 */
#include "display/call_log.h"

#include <cstdarg>
#include <cstdio>

namespace call_log {

std::string* g_log = nullptr;

void Line(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log->append(line);
  g_log->push_back('\n');
}

}  // namespace call_log

void SetCallLog(std::string* log) { call_log::g_log = log; }
