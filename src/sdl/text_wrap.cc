#include "sdl/text_wrap.h"

#include <vector>

namespace {

// The length in bytes of the UTF-8 character that starts at `at`.
size_t CharacterLength(const std::string& text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

// One line of the text, without line breaks, broken into lines.
void WrapLine(const std::string& line, int max_width, const LineWidth& width,
              std::vector<std::string>* out) {
  std::string current;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    const std::string word = line.substr(start, space == std::string::npos ? space : space - start);
    const std::string joined = current.empty() ? word : current + " " + word;
    if (current.empty() || width(joined) <= max_width) {
      current = joined;
    } else {
      out->push_back(current);
      current = word;
    }
    // a word wider than the line alone: as many characters as fit, each
    // line at least one
    while (width(current) > max_width) {
      size_t fits = CharacterLength(current, 0);
      while (fits < current.size()) {
        const size_t next = fits + CharacterLength(current, fits);
        if (width(current.substr(0, next)) > max_width) break;
        fits = next;
      }
      if (fits >= current.size()) break;
      out->push_back(current.substr(0, fits));
      current.erase(0, fits);
    }
    if (space == std::string::npos) break;
    start = space + 1;
  }
  out->push_back(current);
}

}  // namespace

std::string WrapText(const std::string& text, int max_width, const LineWidth& width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    WrapLine(text.substr(start, end == std::string::npos ? end : end - start), max_width, width,
             &lines);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string wrapped;
  for (size_t i = 0; i < lines.size(); ++i) wrapped += (i ? "\n" : "") + lines[i];
  return wrapped;
}
