/*
 * Words the lines objedit prints while it waits and as it ends. UnsavedMessage picks the text for
 * a picture that was not saved; SignalMessage and LostScreenMessage put their cause in front of
 * that text, and SignalSaveMessage does the same with a failed save's SaveMessage. The inner text
 * has to begin with "objedit: ", because that prefix is cut off to stand only once on the joined
 * line.
 */
#include "screens/objedit_lines.h"

#include "screens/objedit_hints.h"
#include "store/save_lines.h"
#include "store/store_paths.h"

std::string NoteLine(const std::string& what) { return "objedit: note: " + what; }

std::string WaitingLine(const std::string& store) {
  return "objedit: waiting for another save of " + ShownPath(store) + "\u2026";
}

std::string SaveMessage(const SaveReport& report) {
  // "could not save the picture" names it, so the rest says "it"
  FailedSaveWords words;
  words.opening = "could not save the picture: ";
  words.kept = "; it is kept in the history: ";
  words.not_kept = "; it could not be kept in the history either: ";
  words.put_back = PutBackHint;
  words.history_failed = HistoryFailedText;
  std::string lines;
  // The newline goes before each line but the first, so no lines at all give an empty string.
  for (const std::string& line : SaveReportLines("objedit", report, words))
    lines += (lines.empty() ? "" : "\n") + line;
  return lines;
}

std::string UnsavedMessage(const std::string& store, int kind, const Failure* failure,
                           const std::string& entry) {
  // A failure decides the text before entry and kind are looked at.
  if (failure)
    return "objedit: the picture was not saved, nor kept in the history: " +
           HistoryFailedText(*failure, "");
  // without the entry's name, the listing that shows it
  if (entry.empty()) {
    return "objedit: the picture was not saved; it is kept in the history: " + ListingHint(store) +
           " lists it";
  }
  // The range check guards the index into kKindNames; -1 falls through to the hint that asks for a
  // kind.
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
  // Drops the nine characters of the prefix, giving "objedit: ended by NAME; the picture was not
  // saved...".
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
  // Warnings keep their own prefix here, as they start on a new line.
  return line + "the picture was saved" + (said.empty() ? "" : "\n" + said);
}
