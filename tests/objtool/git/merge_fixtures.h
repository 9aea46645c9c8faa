// Stores and lines the tests of objtool merge build and read, standing
// alone and through git.
#pragma once

#include <string>
#include <vector>

#include "store/store.h"

// A store's line (from 1) of the cell in column c, row r of `kind`.
int LineOf(int kind, int column, int row);

struct CellChange {
  int kind, column, row, value;
};

// `pictures` with each cell of `changes` set.
StorePictures Changed(StorePictures pictures, const std::vector<CellChange>& changes);

// The objtool restore commands a merge printed, in their order, each to
// the end of its line.
std::vector<std::string> RestoreCommands(const std::string& out);
