#include "pictures/sprite_sheet.h"

#include <cstdint>
#include <cstdio>

#include "image/palette.h"
#include "image/palette_colours.h"
#include "objedit_version.h"
#include "store/object_image.h"

namespace {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Rect(int x, int y, int w, int h) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
         ", \"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

std::string Size(int w, int h) {
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

}  // namespace

bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra;
    uint32_t code;
    if (lead < 0x80) {
      ++i;
      continue;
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
      return false;
    }
    if (i + static_cast<size_t>(extra) >= text.size()) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // no overlong form, no surrogate, nothing past U+10FFFF
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string SpriteSheetJson(const std::string& image_name, int only, int scale,
                            int transparent) {
  const int width = kImageColumns * scale;
  const int height = kImageRows * scale;
  std::string json = "{\n  \"frames\": {\n";
  int placed = 0;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (only >= 0 && kind != only) continue;
    if (placed > 0) json += ",\n";
    json += "    " + JsonString(kKindNames[kind]) + ": {\"frame\": " +
            Rect(placed * width, 0, width, height) +
            ", \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": " +
            Rect(0, 0, width, height) + ", \"sourceSize\": " + Size(width, height) + "}";
    ++placed;
  }
  json += "\n  },\n  \"meta\": {\"app\": \"objtool\", \"version\": " + JsonString(OBJEDIT_VERSION) +
          ", \"image\": " + JsonString(image_name) + ", \"size\": " +
          Size(placed * width, height);
  if (transparent >= 0 && transparent < kPaletteColourCount) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(PaletteArgb(transparent) & 0xFFFFFF));
    json += ",\n           \"transparent\": {\"index\": " + std::to_string(transparent) +
            ", \"name\": " + JsonString(kPaletteLabels[transparent]) + ", \"rgb\": " +
            JsonString(rgb) + "}";
  }
  json += "}\n}\n";
  return json;
}
