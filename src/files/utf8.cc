/*
 * Decodes one character from its lead byte and the bytes after it; the whole-text check steps
 * through that decoder, so both refuse the same sequences, and a zero length, not the returned
 * value, marks failure.
 */
#include "files/utf8.h"

uint32_t DecodeUtf8(const std::string& text, size_t i, int* length) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  *length = 0;
  int extra;
  uint32_t code;
  if (lead < 0x80) {
    *length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return lead;
  }
  if (i + static_cast<size_t>(extra) >= text.size()) return lead;  // cut short
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return lead;
    // For 0xC3 0xA9 the lead leaves 0x03 and this makes it 0x03 << 6 | 0x29 = 0xE9.
    code = code << 6 | (next & 0x3F);
  }
  // no overlong form, no surrogate, nothing past U+10FFFF
  const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (code < least[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return lead;
  *length = extra + 1;
  return code;
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    int length = 0;
    DecodeUtf8(text, i, &length);
    // Without this exit a zero length would leave i in place and the loop would never end.
    if (length == 0) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}
