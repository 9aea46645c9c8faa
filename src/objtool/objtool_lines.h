// Every line objtool prints for what the store, its history and the image
// code report: "objtool: FILE: reason", each path once, each hint naming
// the store it acts on.
#pragma once

#include <cstdint>
#include <string>

#include "files/failure.h"
#include "objtool/git/git_operation.h"
#include "store/save_lines.h"
#include "store/store.h"

namespace objtool {

// "objtool restore STAMP", the command that puts back the history entry
// `entry` (its file name, stamp or index), with the store's path unless
// it is ./objects.
std::string RestoreCommand(const std::string& store, const std::string& entry);

// "objtool history", with the store's path unless it is ./objects.
std::string HistoryCommand(const std::string& store);

// "objtool: PATH: reason\n", or "objtool: reason\n" for a failure on no
// file. A missing history entry adds the command that lists them.
std::string FailureLine(const Failure& failure);

// The line of a store that `command` (check, show, export, diff) could
// not read: FailureLine's, and for a store that is missing from a folder
// that is there, how to make it (objedit, which makes it when it saves a
// picture) and how to name another on the command's line.
std::string StoreFailureLine(const std::string& command, const Failure& failure);

// A command line objtool cannot take: "objtool: COMMAND: what; see objtool
// COMMAND --help\n", or without a command "objtool: what; see objtool
// --help\n".
std::string UsageLine(const std::string& command, const std::string& what);

// What a save did, as objtool's lines: the one line of a save that failed,
// with what became of the picture; the warnings of one that was done. A
// restore's failure says "not restored", and for a store no save replaces
// (a FIFO, say), when the restore works.
std::string SaveLines(const SaveReport& report, bool restore = false);

// The words around the facts of SaveLines's failed save, with objtool's
// hints in them (a place with hints of its own puts those in).
FailedSaveWords SaveWords(const SaveReport& report, bool restore = false);

// The note of import --nearest: how many cells of the image at `path`
// became their nearest of the 16 colours.
std::string MappedLine(const std::string& path, int mapped);

// The note of an import whose image names no transparent colour: `cells`
// cells of the image at `path` had fully transparent pixels, each taken as
// its own colour.
std::string TransparentTakenLine(const std::string& path, int cells);

// The line for standard output that could not be written, with the errno
// of the write that failed (0: none known).
std::string OutputFailureLine(int error);

// "objtool: note: what\n".
std::string NoteLine(const std::string& what);

// The line of a save that waits for another save of `store`.
std::string WaitingLine(const std::string& store);

// The mark of a history entry that objtool check finds faults in.
std::string ProblemsMark(uint64_t problems);

// The line after a restore from an entry that objtool check finds faults
// in; `undo` is the entry that keeps the store the restore replaced.
std::string FaultyEntryLine(const std::string& store, const std::string& entry,
                            uint64_t problems, const std::string& undo);

// The line of a merge that wrote nothing: "objtool: STORE: not merged,
// OURS left as it was: why\n".
std::string NotMergedLine(const std::string& store, const std::string& ours,
                          const std::string& why);

// The note on a side of a merge that is merged as the editor reads it:
// `side` names it, `what` is the first problem check finds, or "" for an
// empty side.
std::string MergeNoteLine(const std::string& store, const std::string& side,
                          const std::string& what);

// The lines that give the history entries of a merge: theirs in the
// conflicting cells only (`in_conflicts`) and theirs whole (`whole`; ""
// for their side empty, which nothing keeps), as objtool restore commands
// on the store `store` (`absolute`: its path for hints typed in any
// folder), or, for a merge without a work tree, as the entries' files in
// the history's folder `folder`.
std::string KeptLines(const std::string& store, const std::string& absolute,
                      const GitOperation& operation, const std::string& in_conflicts,
                      const std::string& whole, const std::string& folder);

// The last lines of a merge whose cells conflict: which side is which in
// git's `operation`, what the store and git add keep, and KeptLines.
// `no_base`: the sides have no common picture.
std::string ConflictLines(const std::string& store, const std::string& absolute,
                          const GitOperation& operation, bool no_base,
                          const std::string& in_conflicts, const std::string& whole,
                          const std::string& folder = "");

}  // namespace objtool
