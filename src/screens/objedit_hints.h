// How objedit's lines point at the store's history, in the words of the
// place it runs in: a command on a console, the page's own controls in a
// browser. Exactly one implementation is linked (objedit_hints_console.cc,
// or src/web/page_hints.cc).
#pragma once

#include <string>

#include "files/failure.h"

// What puts back the history entry `entry` of `store`, naming the entry by
// its stamp: "objtool restore STAMP STORE".
std::string PutBackHint(const std::string& entry, const std::string& store);

// The same for an entry that holds a picture of no kind yet, which is put
// back into the place of a kind the user chooses.
std::string PutBackAsKindHint(const std::string& entry, const std::string& store);

// What lists the history of `store`: "objtool history STORE".
std::string ListingHint(const std::string& store);

// Why a write to the history failed, `named` being a path the line names
// already: its path and reason on a console; in a browser, whose history
// is in files its user never sees, "this browser's kept pictures".
std::string HistoryFailedText(const Failure& failure, const std::string& named);
