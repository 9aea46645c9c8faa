// Kept pictures' listing and Put back in the page's words: the kind is
// chosen in Put back's "as" menu, an entry is put back by the form, and the
// history's files are named "this browser's kept pictures", never by their
// paths in the page's memory (the hints themselves: page_hints.cc).
#include "objtool/restore_hints.h"

#include "objtool/objtool_lines.h"
#include "screens/objedit_hints.h"
#include "screens/objedit_lines.h"
#include "store/save_lines.h"

std::string NoKindLine(const std::string& entry) {
  return "objedit: entry " + entry +
         " is a picture that was never given a kind: choose where it goes in Put back's "
         "\"as\" menu\n";
}

std::string HistoryFailureLine(const Failure& failure, const std::string& store) {
  if (failure.step == Step::kNoEntry)
    return "objedit: " + PathAndReason(failure) + "; " + ListingHint(store) + " lists them\n";
  if (failure.step == Step::kAmbiguousEntry)
    return "objedit: " + PathAndReason(failure) + "; put one back by its whole name\n";
  if (failure.step == Step::kPathRewritten)
    return "objedit: note: the name of the store in this browser's kept pictures was missing or "
           "damaged and is written again\n";
  // the store is named as the page names it; every other file is the history's
  if (failure.path.empty() || failure.path == store) return "objedit: " + PathAndReason(failure) + "\n";
  return "objedit: " + HistoryFailedText(failure, store) + "\n";
}

std::string RestoreSaveLines(const SaveReport& report) {
  FailedSaveWords words = objtool::SaveWords(report, true);
  words.put_back = PutBackHint;
  words.history_failed = HistoryFailedText;
  std::string lines;
  for (const std::string& line : SaveReportLines("objedit", report, words)) lines += line + "\n";
  return lines;
}

std::string RestoreWaitingLine(const std::string& store) { return WaitingLine(store) + "\n"; }

std::string DamagedEntryLine(const std::string& store, const std::string& entry,
                             uint64_t problems, const std::string& undo) {
  const std::string line = "objedit: " + ShownPath(store) + ": restored, but the entry " + entry +
                           " is damaged (" + std::to_string(problems) +
                           (problems == 1 ? " problem)" : " problems)");
  if (undo.empty()) return line + "\n";
  return line + "; " + PutBackHint(undo, store) + " undoes the restore\n";
}
