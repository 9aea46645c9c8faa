// Draws objedit's icon (image/icon.h, the picture the window and the
// desktop show too) as the web app's icons: icon-192.png and icon-512.png in
// the folder given. Built for node and run by the web build.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/icon.h"
#include "image/palette.h"

namespace {

constexpr int kSizes[] = {192, 512};

// Writes an indexed PNG: `size` x `size` indices into `colours` palette
// entries (0xAARRGGBB), the last one clear. 0, or -1 with the reason printed.
EM_JS(int, WritePng, (const char* path, const uint8_t* pixels, int size, const uint32_t* palette,
                      int colours), {
  const fs = require("fs");
  const zlib = require("zlib");
  const crcTable = new Int32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    data.copy(out, 8);
    let crc = -1;
    for (const byte of out.subarray(4, 8 + data.length)) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
    out.writeUInt32BE((crc ^ -1) >>> 0, 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;   // bits per index
  header[9] = 3;   // indexed colour
  const plte = Buffer.alloc(3 * colours);
  const trns = Buffer.alloc(colours);
  for (let i = 0; i < colours; ++i) {
    const argb = HEAPU32[(palette >> 2) + i];
    plte[3 * i] = argb >>> 16 & 0xFF;
    plte[3 * i + 1] = argb >>> 8 & 0xFF;
    plte[3 * i + 2] = argb & 0xFF;
    trns[i] = argb >>> 24;
  }
  const rows = Buffer.alloc(size * (size + 1));
  for (let y = 0; y < size; ++y) rows.set(HEAPU8.subarray(pixels + y * size, pixels + (y + 1) * size), y * (size + 1) + 1);
  try {
    fs.writeFileSync(UTF8ToString(path), Buffer.concat([
      Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("PLTE", plte),
      chunk("tRNS", trns), chunk("IDAT", zlib.deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]));
    return 0;
  } catch (error) {
    console.error(`make_web_icons: ${UTF8ToString(path)}: ${error.message}`);
    return -1;
  }
});

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_web_icons FOLDER\n");
    return 2;
  }
  // the 16 colours, then the clear one
  std::vector<uint32_t> palette(kIconPaletteSize);
  for (int i = 0; i < kIconClear; ++i) palette[i] = PaletteArgb(i);
  palette[kIconClear] = 0;
  for (int size : kSizes) {
    const std::vector<uint8_t> pixels = DrawIcon(size);
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    if (WritePng(path.c_str(), pixels.data(), size, palette.data(), kIconPaletteSize) != 0) return 1;
  }
  return 0;
}
