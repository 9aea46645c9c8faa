// Reads a store's pictures as the editor does and finds the text that
// reading leaves behind, which a save would drop: text after the first
// extraction that fails (such as "5.0" or a number past 32 bits) and
// anything after the 576th integer.
#pragma once

#include "store/store.h"

struct StoreScan {
  StorePictures pictures{};  // unread cells are 0
  int integers = 0;          // how many were read
  bool unread_text = false;  // text other than white space is left unread
  int unread_line = 0;       // the line, from 1, where that text starts
  off_t unread_offset = 0;   // and its first byte
  int read_error = 0;        // errno of a failed read(), which ends the text
};

// Scans the open regular file `fd` from its start (its offset is left as
// it was).
StoreScan ScanStore(int fd);
