// The lines history and restore print where the place they run in has
// words of its own: objtool's lines and options on a console; in a
// browser the page's Kept pictures and Put back form, naming no path of
// the page's memory, whose files its user never sees. Exactly one
// implementation is linked (restore_hints_console.cc, or
// src/web/restore_hints_page.cc).
#pragma once

#include <cstdint>
#include <string>

#include "files/failure.h"
#include "store/store.h"

// The line for the entry `entry`, a picture that was never given a kind,
// put back without a kind chosen: where to choose one.
std::string NoKindLine(const std::string& entry);

// The line of `failure`, met while the history of the store `store` was
// listed or one of its entries put back: "objtool: PATH: reason" on a
// console, with what lists the entries when the one asked for is missing.
std::string HistoryFailureLine(const Failure& failure, const std::string& store);

// What the save of a restore did: the one line of a save that failed, the
// warnings of one that was done.
std::string RestoreSaveLines(const SaveReport& report);

// The line of a restore that waits for another save of `store`.
std::string RestoreWaitingLine(const std::string& store);

// The line after a restore into `store` from the entry `entry`, in which
// the store's check finds `problems` faults; `undo` is the entry that
// keeps the store the restore replaced ("" for none).
std::string DamagedEntryLine(const std::string& store, const std::string& entry,
                             uint64_t problems, const std::string& undo);
