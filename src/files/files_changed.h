// A count of the changes to the browser's files (memory_files_web.cc),
// for a reader that draws from them and need not read them again while
// nothing changed: the page's level.
#pragma once

#include <cstdint>

// Grows with every change the files take: a write, a truncation, a file
// or folder made, a rename, a removal, a change of mode, and every file
// the storage module puts in or takes out (what other tabs stored). The
// same number means the same files.
uint64_t FilesChanged();
