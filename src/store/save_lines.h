// The lines that tell what a save did, written once for both programs:
// each begins "PROGRAM: " (objedit, objtool), each path is named once, and
// each hint names the store it acts on. A program gives its name and the
// few words in which it tells a failed save; the facts are said here.
#pragma once

#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_paths.h"

// The words around the facts of a failed save's one line.
struct FailedSaveWords {
  // after "PROGRAM: ", before the failure: what was not done ("could not
  // save the picture: ", "STORE: not restored: "), or nothing
  std::string opening;
  // the path the opening names already, which the failure then does not
  std::string named;
  // after the failure: when the same thing would work ("; the restore
  // works once …"), or nothing
  std::string works;
  // before the hint that puts the unsaved picture back: "; it is kept in
  // the history: ", "; the pictures are kept in the history: "
  std::string kept;
  // before why the unsaved picture could not be kept either: "; it could
  // not be kept in the history either: "
  std::string not_kept;
  // what puts an entry of the store's history back, in the words of the
  // place the program runs in: objtool's restore command on a console,
  // the page's own controls in a browser
  std::string (*put_back)(const std::string& entry, const std::string& store) = RestoreCommandFor;
  // why a write to the history failed, in the same place's words: its
  // path and reason on a console, the page's "kept pictures" in a browser
  std::string (*history_failed)(const Failure& failure, const std::string& named) = PathAndReason;
};

// What the save of `report` did, as `program`'s lines, without their ends
// of line: for a save that failed, its one line, with what became of the
// picture; for one that was done, its warnings (none after a clean save).
std::vector<std::string> SaveReportLines(const std::string& program, const SaveReport& report,
                                         const FailedSaveWords& words);
