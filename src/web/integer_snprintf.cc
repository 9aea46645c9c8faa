// snprintf without floating point for the page: objedit formats only
// integers and text, and the C library's whole snprintf brings the
// formatting of floating point (some 4 KB of code before the first frame).
// The link sends every snprintf here (--wrap=snprintf) to the C library's
// integer-only form, as newlib's sniprintf. A floating-point conversion
// would print nothing, so the build fails on any format that holds one
// (check_program.py reads every string of the program's data).
#include <cstdarg>
#include <cstddef>

extern "C" int vsniprintf(char* text, size_t size, const char* format, va_list rest);

extern "C" int __wrap_snprintf(char* text, size_t size, const char* format, ...) {
  va_list rest;
  va_start(rest, format);
  const int length = vsniprintf(text, size, format, rest);
  va_end(rest);
  return length;
}
