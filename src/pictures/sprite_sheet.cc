/*
 * Builds the JSON by appending text: one frame for each chosen picture, then a meta part with the
 * size of the whole image. The count of pictures placed so far gives each frame's x and, at the
 * end, the total width, so the loop must visit the pictures in the order the image lays them out.
 */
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

std::string SpriteSheetJson(const std::string& image_name, int only, int scale,
                            int transparent) {
  const int width = kImageColumns * scale;
  const int height = kImageRows * scale;
  std::string json = "{\n  \"frames\": {\n";
  int placed = 0;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (only >= 0 && kind != only) continue;
    if (placed > 0) json += ",\n";
    // At scale 4 a picture is 64 x 48 pixels and the third frame starts at x = 128. A kind chosen
    // alone has placed at 0, so its frame starts at the left edge.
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
    // The mask drops the bits above the RGB bytes, so the result is seven characters and a null,
    // exactly filling the buffer.
    std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(PaletteArgb(transparent) & 0xFFFFFF));
    json += ",\n           \"transparent\": {\"index\": " + std::to_string(transparent) +
            ", \"name\": " + JsonString(kPaletteLabels[transparent]) + ", \"rgb\": " +
            JsonString(rgb) + "}";
  }
  json += "}\n}\n";
  return json;
}
