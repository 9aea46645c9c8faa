#include "screens/objedit_lines.h"

#include "screens/objedit_hints.h"
#include "store/store_paths.h"

std::string NoteLine(const std::string& what) { return "objedit: note: " + what; }

std::string WaitingLine(const std::string& store) {
  return "objedit: waiting for another save of " + ShownPath(store) + "\u2026";
}

std::string SaveMessage(const SaveReport& report) {
  const std::string& store = report.store;
  if (!report.saved()) {
    const Failure& failure = *report.failure;
    std::string line = "objedit: could not save the picture: " + PathAndReason(failure);
    if (report.history_failure && failure.step == Step::kUnkeptText)
      line += " (" + PathAndReason(*report.history_failure, failure.path) + ")";
    if (!report.picture_entry.empty()) {
      // a store no save replaces (a FIFO) takes the entry back once it is moved aside
      line += "; it is kept in the history: " + PutBackHint(report.picture_entry, store);
      if (NoSaveReplaces(failure)) line += " works" + OnceMovedAside(store);
    } else if (report.picture_failure) {
      line += "; it could not be kept in the history either: " +
              PathAndReason(*report.picture_failure, failure.path);
    }
    return line;
  }
  std::string lines;
  if (report.history_failure) {
    lines += "objedit: " + ShownPath(store) + ": the old store was not kept in its history: " +
             PathAndReason(*report.history_failure, store);
  }
  if (report.dropped_line > 0) {
    if (!lines.empty()) lines += "\n";
    lines += "objedit: " + ShownPath(store) + ": reading stopped at line " +
             std::to_string(report.dropped_line) +
             ", so the text from there on is not in the saved store";
    if (!report.old_entry.empty())
      lines += "; " + PutBackHint(report.old_entry, store) + " gives the old store back";
  }
  return lines;
}

std::string UnsavedMessage(const std::string& store, int kind, const Failure* failure,
                           const std::string& entry) {
  if (failure)
    return "objedit: the picture was not saved, nor kept in the history: " + PathAndReason(*failure);
  // without the entry's name, the listing that shows it
  if (entry.empty()) {
    return "objedit: the picture was not saved; it is kept in the history: " + ListingHint(store) +
           " lists it";
  }
  if (kind >= 0 && kind < kKindCount) {
    return std::string("objedit: the picture was not saved; it is kept in the history as the ") +
           kKindNames[kind] + ": " + PutBackHint(entry, store) + " puts it back";
  }
  return "objedit: the picture was not saved; it is kept in the history: " +
         PutBackAsKindHint(entry, store) + " puts it back";
}

std::string SignalMessage(const std::string& signal_name, bool picture, const std::string& store,
                          int kind, const Failure* failure, const std::string& entry) {
  std::string line = "objedit: ended by " + signal_name;
  if (!picture) return line;
  // the same facts as a key's ending, after the signal's name
  const std::string unsaved = UnsavedMessage(store, kind, failure, entry);
  return line + "; " + unsaved.substr(std::string("objedit: ").size());
}

std::string LostScreenMessage(const std::string& reason, bool picture, const std::string& store,
                              int kind, const Failure* failure, const std::string& entry) {
  const std::string line = "objedit: " + reason;
  if (!picture) return line;
  // the same facts as a key's ending, after why the screen went
  const std::string unsaved = UnsavedMessage(store, kind, failure, entry);
  return line + "; " + unsaved.substr(std::string("objedit: ").size());
}

std::string SignalSaveMessage(const std::string& signal_name, const SaveReport& report) {
  const std::string said = SaveMessage(report);
  const std::string line = "objedit: ended by " + signal_name + "; ";
  if (!report.saved()) return line + said.substr(std::string("objedit: ").size());
  return line + "the picture was saved" + (said.empty() ? "" : "\n" + said);
}
