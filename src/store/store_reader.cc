/*
 * Fills cells one extraction at a time; the reader's lasting failure flag lets the loops stop
 * without handing an error upward.
 */
#include "store/store_reader.h"

#include "store/store.h"

bool StoreReader::Extract(int32_t* value) {
  if (failed_) return false;
  if (ParseStoreInteger(source_, value) != StoreInteger::kNumber) {
    failed_ = true;
    return false;
  }
  ++extracted_;
  return true;
}

void ReadImage(StoreReader& in, ObjectImage& image) {
  for (int32_t& cell : image) {
    if (!in.Extract(&cell)) return;  // every later extraction fails too
  }
}

int ReadStorePictures(StoreReader& in, StorePictures* pictures) {
  // Cleared first, because a failed extraction leaves its cell unwritten.
  for (ObjectImage& image : *pictures) image.fill(0);
  for (ObjectImage& image : *pictures) ReadImage(in, image);
  return in.extracted();
}
