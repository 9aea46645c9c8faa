#include "tools/objtool_lines.h"

#include <cstring>

#include "store/store_paths.h"

namespace objtool {

std::string RestoreCommand(const std::string& store, const std::string& entry) {
  return "objtool restore " + ShellWord(entry) + StoreArgument(store);
}

std::string RestoreCommand(const std::string& store) { return RestoreCommand(store, "1"); }

std::string HistoryCommand(const std::string& store) {
  return "objtool history" + StoreArgument(store);
}

std::string FailureLine(const Failure& failure) {
  std::string line = "objtool: " + PathAndReason(failure);
  if (failure.step == Step::kNoEntry) line += "; " + HistoryCommand(failure.path) + " lists them";
  return line + "\n";
}

std::string UsageLine(const std::string& command, const std::string& what) {
  const std::string spaced = command.empty() ? "" : command + " ";
  return "objtool: " + (command.empty() ? "" : command + ": ") + what + "; see objtool " + spaced +
         "--help\n";
}

std::string SaveLines(const SaveReport& report, bool restore) {
  const std::string& store = report.store;
  if (!report.saved()) {
    const Failure& failure = *report.failure;
    std::string line = restore ? "objtool: " + store + ": not restored: " + PathAndReason(failure, store)
                               : "objtool: " + PathAndReason(failure);
    if (report.history_failure && failure.step == Step::kUnkeptText)
      line += " (" + PathAndReason(*report.history_failure, failure.path) + ")";
    if (!report.picture_entry.empty()) {
      line += std::string(report.kept_all ? "; the pictures are" : "; the picture is") +
              " kept in the history: " + RestoreCommand(store);
    } else if (report.picture_failure) {
      line += std::string(report.kept_all ? "; the pictures" : "; the picture") +
              " could not be kept either: " +
              PathAndReason(*report.picture_failure, failure.path);
    }
    return line + "\n";
  }
  std::string lines;
  if (report.history_failure) {
    lines += "objtool: " + store + ": the old store was not kept in its history: " +
             PathAndReason(*report.history_failure, store) + "\n";
  }
  if (report.dropped_line > 0) {
    lines += "objtool: " + store + ": reading stopped at line " +
             std::to_string(report.dropped_line) +
             ", so the text from there on is not in the saved store; " + RestoreCommand(store) +
             " gives the old store back\n";
  }
  return lines;
}

std::string MappedLine(const std::string& path, int mapped) {
  return "objtool: note: " + path + ": " + std::to_string(mapped) +
         (mapped == 1 ? " cell" : " cells") + " mapped to the nearest of the 16 colours\n";
}

std::string OutputFailureLine(int error) {
  const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
  return "objtool: could not write to standard output" + reason + "\n";
}

std::string WaitingLine(const std::string& store) {
  return "objtool: waiting for another save of " + store + "\u2026\n";
}

std::string ProblemsMark(uint64_t problems) {
  return "(damaged: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") + ")";
}

std::string FaultyEntryLine(const std::string& store, const std::string& entry,
                            uint64_t problems) {
  return "objtool: " + store + ": restored, but the entry " + entry + " is damaged (" +
         std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
         " that objtool check finds); " + RestoreCommand(store) + " undoes the restore\n";
}

std::string NotMergedLine(const std::string& store, const std::string& ours,
                          const std::string& why) {
  return "objtool: " + store + ": not merged, " + ours + " left as it was: " + why + "\n";
}

std::string MergeNoteLine(const std::string& store, const std::string& side,
                          const std::string& what) {
  if (what.empty()) return "objtool: note: " + store + ": " + side + " is empty, taken as all black\n";
  return "objtool: note: " + store + ": " + side + ": " + what + "; merged as the editor reads it\n";
}

std::string ConflictLines(const std::string& store, const std::string& absolute,
                          const GitOperation& operation, bool no_base,
                          const std::string& in_conflicts, const std::string& whole) {
  std::string lines;
  if (no_base) {
    lines += store + ": no common base (both sides added the store): every cell that differs "
             "between the sides conflicts\n";
  }
  const bool rebase = operation.kind == GitOperation::Kind::kRebase;
  std::string theirs = "theirs";
  if (rebase) {
    const std::string branch = operation.branch.empty() ? "" : " " + operation.branch;
    const std::string onto = operation.onto.empty() ? "" : " onto " + operation.onto;
    lines += store + ": rebasing" + branch + onto + ": ours is upstream (" +
             (operation.onto.empty() ? "the commit rebased onto" : operation.onto) +
             " and the commits replayed so far), theirs the commit being replayed" +
             (operation.replayed.empty() ? "" : ", " + operation.replayed) + "\n";
    lines += store + ": the conflicting cells keep upstream's colour, and git add keeps them so "
             "(git rebase --continue then drops the commit if nothing else of it is left); to "
             "take the replayed commit's instead:\n";
    theirs = "the replayed commit";
  } else {
    if (operation.kind == GitOperation::kPick) {
      lines += store + ": ours is HEAD, theirs the commit being picked or reverted (or the stash "
               "being applied)\n";
    }
    const bool merge = operation.kind == GitOperation::Kind::kMerge;
    if (merge && !operation.branch.empty()) theirs += " (" + operation.branch + ")";
    lines += store + ": the conflicting cells keep ours" + (merge ? " (HEAD)" : "") +
             ", and git add keeps them so; to take " + theirs + " instead:\n";
  }
  lines += store + ": " + theirs +
           " in the conflicting cells, every cell merged cleanly kept: " +
           RestoreCommand(absolute, in_conflicts) + "\n";
  if (whole.empty()) return lines + store + ": theirs is an empty store, all black\n";
  return lines + store + ": " + theirs + " whole" +
         " (with --kind K only its picture K): " + RestoreCommand(absolute, whole) + "\n";
}

}  // namespace objtool
