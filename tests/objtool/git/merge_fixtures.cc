/*
 * Turns cells into store lines, applies cell changes to pictures and cuts the restore commands out
 * of a merge's output.
 */
#include "objtool/git/merge_fixtures.h"

// Kinds follow one another, kImageCells lines each; the + 1 makes lines count from 1, so LineOf(0,
// 1, 0) is 13.
int LineOf(int kind, int column, int row) { return kind * kImageCells + CellIndex(column, row) + 1; }

StorePictures Changed(StorePictures pictures, const std::vector<CellChange>& changes) {
  for (const CellChange& change : changes) {
    pictures[change.kind][CellIndex(change.column, change.row)] = change.value;
  }
  return pictures;
}

std::vector<std::string> RestoreCommands(const std::string& out) {
  std::vector<std::string> commands;
  const std::string hint = "objtool restore ";
  for (size_t at = out.find(hint); at != std::string::npos; at = out.find(hint, at + 1)) {
    // On a last line without a newline, substr stops at the text's end.
    commands.push_back(out.substr(at, out.find('\n', at) - at));
  }
  return commands;
}
