// snprintf without floating point for the page: objedit formats only
// integers and text, and the C library's whole snprintf brings the
// formatting of floating point (some 2 KB of the download). The link
// sends every snprintf here (--wrap=snprintf); emscripten's C library has
// the integer-only form, as newlib's sniprintf. A floating-point
// conversion would print nothing.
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
