/*
 * Turns pictures into text, cell by cell in picture order, in one growing string.
 */
#include "store/store_writer.h"

#include <charconv>

#include "store/store.h"

void StoreWriter::Line(int32_t value) {
  // The longest value, -2147483648, needs 11 characters, so to_chars cannot run out of room.
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, result.ptr);
  text_.push_back('\n');
}

void WriteImage(StoreWriter& out, const ObjectImage& image) {
  for (int32_t cell : image) out.Line(cell);
}

std::string StoreText(const StorePictures& pictures) {
  StoreWriter out;
  for (const ObjectImage& image : pictures) WriteImage(out, image);
  return out.text();
}
