/*
 * Builds the text of objtool's messages and leaves the printing to the caller. Whole messages end
 * in a newline, and SaveLines and ConflictLines can return several lines at once; the helpers for
 * commands and marks return a piece without a newline, to be set into other text. The commands
 * offered to the user are built through RestoreCommand and HistoryCommand, so that a message and
 * the command it suggests agree on the store.
 */
#include "tools/objtool_lines.h"

#include <cstring>

#include "store/store_paths.h"

namespace objtool {

// The arguments change places on the way: the store comes first here, the entry first in
// RestoreCommandFor. Both are strings, so the compiler would not notice a mix-up.
std::string RestoreCommand(const std::string& store, const std::string& entry) {
  return RestoreCommandFor(entry, store);
}

std::string HistoryCommand(const std::string& store) {
  return "objtool history" + StoreArgument(store);
}

std::string FailureLine(const Failure& failure) {
  std::string line = "objtool: " + PathAndReason(failure);
  // A hint follows the reason only for the two steps where naming another entry can help; any
  // other failure ends with its reason.
  if (failure.step == Step::kNoEntry) line += "; " + HistoryCommand(failure.path) + " lists them";
  if (failure.step == Step::kAmbiguousEntry) line += "; name one by its whole name";
  return line + "\n";
}

std::string UsageLine(const std::string& command, const std::string& what) {
  // An empty command gives "objtool: too many arguments; see objtool --help", without a stray
  // colon or a double space; with "show" the name appears in both places.
  const std::string spaced = command.empty() ? "" : command + " ";
  return "objtool: " + (command.empty() ? "" : command + ": ") + what + "; see objtool " + spaced +
         "--help\n";
}

// Returns an empty string when the save went well and there is nothing to tell, so callers can
// print the result as it is. A failed save gives one line, a successful one at most two.
std::string SaveLines(const SaveReport& report, bool restore) {
  const std::string& store = report.store;
  if (!report.saved()) {
    // Precondition: a report whose saved() is false has its failure set.
    const Failure& failure = *report.failure;
    std::string line = restore ? "objtool: " + ShownPath(store) + ": not restored: " + PathAndReason(failure, store)
                               : "objtool: " + PathAndReason(failure);
    if (report.history_failure && failure.step == Step::kUnkeptText)
      line += " (" + PathAndReason(*report.history_failure, failure.path) + ")";
    // When the picture was kept, the line ends with the command that brings it back; when keeping
    // it failed too, with the reason for that. With neither set, nothing is said about it.
    if (!report.picture_entry.empty()) {
      line += std::string(report.kept_all ? "; the pictures are" : "; the picture is") +
              " kept in the history: " + RestoreCommand(store, report.picture_entry);
    } else if (report.picture_failure) {
      line += std::string(report.kept_all ? "; the pictures" : "; the picture") +
              " could not be kept either: " +
              PathAndReason(*report.picture_failure, failure.path);
    }
    return line + "\n";
  }
  std::string lines;
  if (report.history_failure) {
    lines += "objtool: " + ShownPath(store) + ": the old store was not kept in its history: " +
             PathAndReason(*report.history_failure, store) + "\n";
  }
  // 0 means that no text was dropped. The command for getting the old store back is offered only
  // when there is an entry for it, so not when old_entry is empty.
  if (report.dropped_line > 0) {
    lines += "objtool: " + ShownPath(store) + ": reading stopped at line " +
             std::to_string(report.dropped_line) +
             ", so the text from there on is not in the saved store" +
             (report.old_entry.empty() ? std::string()
                                       : "; " + RestoreCommand(store, report.old_entry) +
                                             " gives the old store back") +
             "\n";
  }
  return lines;
}

std::string MappedLine(const std::string& path, int mapped) {
  return "objtool: note: " + ShownPath(path) + ": " + std::to_string(mapped) +
         (mapped == 1 ? " cell" : " cells") + " mapped to the nearest of the 16 colours\n";
}

std::string TransparentTakenLine(const std::string& path, int cells) {
  return "objtool: note: " + ShownPath(path) + ": " + std::to_string(cells) +
         (cells == 1 ? " cell's" : " cells'") +
         " fully transparent pixels taken as their own colour, as the image names no "
         "transparent colour; --transparent COLOUR reads them as the colour export made "
         "transparent\n";
}

std::string OutputFailureLine(int error) {
  // 0 stands for an unknown cause and leaves the reason out; other values are errno codes.
  const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
  return "objtool: could not write to standard output" + reason + "\n";
}

std::string WaitingLine(const std::string& store) {
  return "objtool: waiting for another save of " + ShownPath(store) + "\u2026\n";
}

std::string ProblemsMark(uint64_t problems) {
  return "(damaged: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") + ")";
}

std::string FaultyEntryLine(const std::string& store, const std::string& entry,
                            uint64_t problems, const std::string& undo) {
  const std::string line = "objtool: " + ShownPath(store) + ": restored, but the entry " + entry +
                           " is damaged (" + std::to_string(problems) +
                           (problems == 1 ? " problem" : " problems") + " that objtool check finds)";
  // undo names the entry that the restore can be undone with; when it is empty, no command is
  // offered.
  if (undo.empty()) return line + "\n";
  return line + "; " + RestoreCommand(store, undo) + " undoes the restore\n";
}

std::string NotMergedLine(const std::string& store, const std::string& ours,
                          const std::string& why) {
  return "objtool: " + ShownPath(store) + ": not merged, " + ShownPath(ours) + " left as it was: " + why + "\n";
}

std::string MergeNoteLine(const std::string& store, const std::string& side,
                          const std::string& what) {
  if (what.empty()) return "objtool: note: " + ShownPath(store) + ": " + side + " is empty, taken as all black\n";
  return "objtool: note: " + ShownPath(store) + ": " + side + ": " + what + "; merged as the editor reads it\n";
}

// store is the path shown in the messages, absolute the one put into the commands, so that these
// also work when run from another directory.
std::string ConflictLines(const std::string& store, const std::string& absolute,
                          const GitOperation& operation, bool no_base,
                          const std::string& in_conflicts, const std::string& whole) {
  const std::string shown = ShownPath(store);
  std::string lines;
  if (no_base) {
    lines += shown + ": no common base (both sides added the store): every cell that differs "
             "between the sides conflicts\n";
  }
  // In a rebase git swaps the sides: ours is the branch rebased onto plus what was replayed so
  // far, theirs the commit being replayed. Hence the longer explanation, and "the replayed commit"
  // in place of "theirs" in the lines further down.
  const bool rebase = operation.kind == GitOperation::Kind::kRebase;
  std::string theirs = "theirs";
  if (rebase) {
    const std::string branch = operation.branch.empty() ? "" : " " + operation.branch;
    const std::string onto = operation.onto.empty() ? "" : " onto " + operation.onto;
    lines += shown + ": rebasing" + branch + onto + ": ours is upstream (" +
             (operation.onto.empty() ? "the commit rebased onto" : operation.onto) +
             " and the commits replayed so far), theirs the commit being replayed" +
             (operation.replayed.empty() ? "" : ", " + operation.replayed) + "\n";
    lines += shown + ": the conflicting cells keep upstream's colour, and git add keeps them so "
             "(git rebase --continue then drops the commit if nothing else of it is left); to "
             "take the replayed commit's instead:\n";
    theirs = "the replayed commit";
  } else {
    if (operation.kind == GitOperation::kPick) {
      lines += shown + ": ours is HEAD, theirs the commit being picked or reverted (or the stash "
               "being applied)\n";
    }
    const bool merge = operation.kind == GitOperation::Kind::kMerge;
    if (merge && !operation.branch.empty()) theirs += " (" + operation.branch + ")";
    lines += shown + ": the conflicting cells keep ours" + (merge ? " (HEAD)" : "") +
             ", and git add keeps them so; to take " + theirs + " instead:\n";
  }
  lines += shown + ": " + theirs +
           " in the conflicting cells, every cell merged cleanly kept: " +
           RestoreCommand(absolute, in_conflicts) + "\n";
  // With no entry for the whole of theirs there is nothing to restore, so the last line says that
  // it was empty instead of giving a command.
  if (whole.empty()) return lines + shown + ": theirs is an empty store, all black\n";
  return lines + shown + ": " + theirs + " whole" +
         " (with --kind K only its picture K): " + RestoreCommand(absolute, whole) + "\n";
}

}  // namespace objtool
