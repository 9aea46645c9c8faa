// One store as objtool merge and objtool diff read it: its bytes whole,
// its pictures as the editor reads them, whether a merge may take it, and
// how its text differs from what the editor writes.
#pragma once

#include <string>

#include "files/failure.h"
#include "store/store.h"

struct StoreSide {
  std::string text;          // every byte of the file
  StorePictures pictures{};  // as the editor reads them; unread cells 0
  int integers = 0;          // how many values the editor reads
  // Why a merge must not take this store, or "" when it may: the editor
  // stops reading before the 576th value (text that is not a number, such
  // as a conflict marker, or a file cut short). An empty file is an empty
  // store, all black, as the editor makes it.
  std::string refusal;
  // The first value outside 0 to 15, as "line N: value V is outside 0 to
  // 15", or "": a side merged into a store the editor writes must hold
  // none.
  std::string outside;
  // For a store the editor reads whole but does not write that way (text
  // after the 576th value, several values on a line, CR LF line ends):
  // the first problem objtool check reports, as "line N: what", with how
  // many there are; "" for an exact or empty store.
  std::string note;

  bool empty() const { return text.empty(); }
};

// Reads the file `path` ("-" is standard input) to its end.
bool ReadStoreSide(const std::string& path, StoreSide* side, Failure* failure);

// The same analysis of a text in memory.
StoreSide StoreSideOf(std::string text);
