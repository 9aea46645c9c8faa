#include "tools/objtool_lines.h"

#include <cstring>

#include "store/store_paths.h"

namespace objtool {

std::string RestoreCommand(const std::string& store) {
  return "objtool restore 1" + StoreArgument(store);
}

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

std::string TheirsKeptLine(const std::string& store, const std::string& entry) {
  const std::string line = store + ": the conflicting cells keep ours; ";
  if (entry.empty()) return line + "theirs is an empty store, all black\n";
  return line + "objtool restore " + entry + StoreArgument(store) +
         " gives theirs back (with --kind K only its picture K)\n";
}

}  // namespace objtool
