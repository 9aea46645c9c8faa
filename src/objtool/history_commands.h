// objtool history and objtool restore: the store's history listed, and an
// entry of it put back through the safe save.
#pragma once

#include <string>

#include "objtool/text_out.h"

// Lists the entries of the history of the store `path`, newest first:
// index, time, reason, how it differs from the store now, file name.
// `plain` leaves out the colours; `titled` puts the line naming the store
// and the history's folder first (the page, whose files are its own, lists
// the rows alone). An empty history is no error.
int RunHistory(const std::string& path, bool plain, TextOut& out, TextOut& err,
               bool titled = true);

// Puts the history entry `entry` (an index, 1 the newest, or a file name)
// back as the store `path`; with `kind` 0 to 2 only that picture. The
// store it replaces is kept in the history first. `plain` leaves the
// colour out of the line that says what was restored.
int RunRestore(const std::string& entry, const std::string& path, int kind, bool plain,
               TextOut& out, TextOut& err);
