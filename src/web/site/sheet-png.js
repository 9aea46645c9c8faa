// The page's sheet.png ("Download sheet.png"), written here as the web
// build has no PNG library. Loaded by objedit-page.js after the first
// frame, with the part of the program that answers for the sheet.
"use strict";

// An 8-bit indexed PNG of `width` x `height` palette indices, whose palette
// holds the first 16 of `colours` (the canvas's pixels, R, G, B, A in
// memory): the kind of image objtool export writes.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  let crc = 0xFFFFFFFF;
  for (let i = 4; i < 8 + data.length; ++i) crc = crcTable[(crc ^ out[i]) & 0xFF] ^ (crc >>> 8);
  view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
  return out;
}
async function indexedPng(width, height, indices, colours) {
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, width);
  new DataView(header.buffer).setUint32(4, height);
  header[8] = 8;  // bits per index
  header[9] = 3;  // indexed colour
  const palette = new Uint8Array(new Uint32Array(colours.slice(0, 16)).buffer)
    .filter((_, i) => i % 4 !== 3);
  const rows = new Uint8Array(height * (width + 1));  // each row after its filter byte, 0
  for (let y = 0; y < height; ++y) rows.set(indices.slice(y * width, (y + 1) * width), y * (width + 1) + 1);
  const packed = new Uint8Array(await new Response(
    new Blob([rows]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
  return new Blob([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk("IHDR", header),
                   pngChunk("PLTE", palette), pngChunk("IDAT", packed), pngChunk("IEND", new Uint8Array(0))]);
}
