/*
 * Turns the report of one save into text for the user. A failed save gives exactly one line, built
 * up in order from the caller's words and the report's facts; a finished one gives a line for each
 * warning, so an empty result means there is nothing to tell.
 */
#include "store/save_lines.h"

#include "store/store_paths.h"

std::vector<std::string> SaveReportLines(const std::string& program, const SaveReport& report,
                                         const FailedSaveWords& words) {
  const std::string& store = report.store;
  const std::string prefix = program + ": ";
  if (!report.saved()) {
    const Failure& failure = *report.failure;
    std::string line = prefix + words.opening + PathAndReason(failure, words.named);
    // A save can miss its history entry and then fail for another reason; only with kUnkeptText is
    // the history the cause, so only then is it told.
    if (report.history_failure && failure.step == Step::kUnkeptText)
      line += " (" + words.history_failed(*report.history_failure, failure.path) + ")";
    line += words.works;
    if (!report.picture_entry.empty()) {
      // a store no save replaces (a FIFO) takes the entry back once it is moved aside
      line += words.kept + words.put_back(report.picture_entry, store);
      if (NoSaveReplaces(failure)) line += " works" + OnceMovedAside(store);
    } else if (report.picture_failure) {
      line += words.not_kept + words.history_failed(*report.picture_failure, failure.path);
    }
    return {line};
  }
  std::vector<std::string> lines;
  // Only a warning here: Save refuses to go on without the history entry when the old store holds
  // unread text.
  if (report.history_failure) {
    lines.push_back(prefix + ShownPath(store) + ": the old store was not kept in its history: " +
                    words.history_failed(*report.history_failure, store));
  }
  if (report.dropped_line > 0) {
    std::string line = prefix + ShownPath(store) + ": reading stopped at line " +
                       std::to_string(report.dropped_line) +
                       ", so the text from there on is not in the saved store";
    // The hint needs an entry to name.
    if (!report.old_entry.empty())
      line += "; " + words.put_back(report.old_entry, store) + " gives the old store back";
    lines.push_back(line);
  }
  return lines;
}
