// On a console the lines are objtool's, and the kind is chosen with
// restore's --kind.
#include "objtool/restore_hints.h"

#include "objtool/objtool_lines.h"

// UsageLine puts "objtool: restore:" before this text and the pointer to restore's --help after
// it.
std::string NoKindLine(const std::string& entry) {
  return objtool::UsageLine("restore", "entry " + entry +
                                           " is a picture that was never given a kind; say "
                                           "where it goes with --kind K");
}

// The store's path is left unnamed because FailureLine builds the whole line, including any hint,
// from the failure alone.
std::string HistoryFailureLine(const Failure& failure, const std::string&) {
  return objtool::FailureLine(failure);
}

// The true selects a restore's wording, such as "not restored" for a failure.
std::string RestoreSaveLines(const SaveReport& report) { return objtool::SaveLines(report, true); }

std::string RestoreWaitingLine(const std::string& store) { return objtool::WaitingLine(store); }

std::string DamagedEntryLine(const std::string& store, const std::string& entry,
                             uint64_t problems, const std::string& undo) {
  return objtool::FaultyEntryLine(store, entry, problems, undo);
}
