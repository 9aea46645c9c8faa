/*
 * Fills the pictures in order until an extraction fails or every cell is read, then records where
 * leftover text starts.
 */
#include "store/store_scan.h"

#include "files/byte_source.h"

StoreScan ScanStore(int fd) {
  StoreScan scan;
  ByteSource source(fd, 0);  // from the start, the offset left as it was
  bool stopped = false;
  for (int i = 0; i < kStoreIntegers && !stopped; ++i) {
    while (IsStoreSpace(source.Peek())) source.Skip();
    // Noted before the parse, which moves the source even when it fails, as past the sign of "-x".
    const int line = source.line();
    const off_t offset = source.offset();
    const bool something = source.Peek() >= 0;
    int32_t* cell = &scan.pictures[i / kImageCells][i % kImageCells];
    if (ParseStoreInteger(source, cell) == StoreInteger::kNumber) {
      ++scan.integers;
      continue;
    }
    stopped = true;
    // A text that simply ends early leaves nothing unread.
    if (something) {
      scan.unread_text = true;
      scan.unread_line = line;
      scan.unread_offset = offset;
    }
  }
  if (!stopped) {
    // anything but white space after the 576th integer
    while (IsStoreSpace(source.Peek())) source.Skip();
    if (source.Peek() >= 0) {
      scan.unread_text = true;
      scan.unread_line = source.line();
      scan.unread_offset = source.offset();
    }
  }
  // Taken last, since the look past the final integer can also read.
  scan.read_error = source.read_error();
  return scan;
}
