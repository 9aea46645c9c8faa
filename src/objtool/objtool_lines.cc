/*
 * Builds the lines objtool writes for failures, notes, saves and merges, as plain strings that the
 * callers print. Nothing here writes to a stream or changes a store. The smaller builders give one
 * line each; SaveLines joins the lines of a save report, and ConflictLines puts the explanation of
 * a merge conflict in front of what KeptLines says about getting the other side back. Wording that
 * depends on the git operation under way is chosen by TheirsName and SidesLine, so that the lines
 * of one message name the sides alike.
 */
#include "objtool/objtool_lines.h"

#include <cerrno>
#include <cstring>

#include "store/save_lines.h"
#include "store/store_paths.h"

namespace objtool {

// RestoreCommandFor takes the entry first and the store second, the reverse of the order here.
// Both are strings, so the compiler would not notice a swap.
std::string RestoreCommand(const std::string& store, const std::string& entry) {
  return RestoreCommandFor(entry, store);
}

std::string HistoryCommand(const std::string& store) {
  return "objtool history" + StoreArgument(store);
}

std::string FailureLine(const Failure& failure) {
  std::string line = "objtool: " + PathAndReason(failure);
  // For these two steps the failure's path is used as the store, and the advice is joined to the
  // reason so that the error stays on one line.
  if (failure.step == Step::kNoEntry) line += "; " + HistoryCommand(failure.path) + " lists them";
  if (failure.step == Step::kAmbiguousEntry) line += "; name one by its whole name";
  return line + "\n";
}

std::string StoreFailureLine(const std::string& command, const Failure& failure) {
  // The advice on making a store fits only one that does not exist. Other failures, such as a
  // refused permission, get the ordinary line.
  if (failure.step != Step::kOpen || failure.error != ENOENT) return FailureLine(failure);
  // objedit on the same store: by its name, or ./objects by none
  const std::string named = StoreArgument(failure.path);
  // StoreArgument is empty for the default store, where objedit needs no argument and the working
  // folder is named instead.
  const std::string objedit = named.empty() ? "objedit in this folder" : "objedit" + named;
  // how this command's line names its stores
  const std::string stores = command == "diff"     ? " OLD NEW"
                             : command == "export" ? " FILE -o OUT.png"
                                                   : " FILE";
  return "objtool: " + PathAndReason(failure) + "; " + objedit +
         " makes it when it saves a picture, or name another store: objtool " + command + stores +
         "\n";
}

// With "level" and "too many arguments" this gives "objtool: level: too many arguments; see
// objtool level --help". An empty command, used before a command is known, gives "objtool: no
// command given; see objtool --help".
std::string UsageLine(const std::string& command, const std::string& what) {
  const std::string spaced = command.empty() ? "" : command + " ";
  return "objtool: " + (command.empty() ? "" : command + ": ") + what + "; see objtool " + spaced +
         "--help\n";
}

// Supplies the phrases that SaveReportLines puts around a failed save. The opening, the store's
// name and the advice are set for a restore only; otherwise they stay as FailedSaveWords
// initialises them.
FailedSaveWords SaveWords(const SaveReport& report, bool restore) {
  const std::string& store = report.store;
  const std::string pictures = report.kept_all ? "the pictures" : "the picture";
  FailedSaveWords words;
  if (restore) {
    words.opening = ShownPath(store) + ": not restored: ";
    words.named = store;
    // The failure is looked at only when the report says the save did not succeed, so saved() must
    // be tested first.
    if (!report.saved() && NoSaveReplaces(*report.failure))
      words.works = "; the restore works" + OnceMovedAside(store);
  }
  words.kept = "; " + pictures + (report.kept_all ? " are" : " is") + " kept in the history: ";
  words.not_kept = "; " + pictures + " could not be kept either: ";
  return words;
}

std::string SaveLines(const SaveReport& report, bool restore) {
  std::string lines;
  for (const std::string& line : SaveReportLines("objtool", report, SaveWords(report, restore)))
    lines += line + "\n";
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

// An error of 0 means that no reason is known, and the line then ends without one.
std::string OutputFailureLine(int error) {
  const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
  return "objtool: could not write to standard output" + reason + "\n";
}

std::string NoteLine(const std::string& what) { return "objtool: note: " + what + "\n"; }

std::string WaitingLine(const std::string& store) {
  return "objtool: waiting for another save of " + ShownPath(store) + "\u2026\n";
}

// Gives "(damaged: 1 problem)" for 1 and "(damaged: 3 problems)" for 3.
std::string ProblemsMark(uint64_t problems) {
  return "(damaged: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") + ")";
}

std::string FaultyEntryLine(const std::string& store, const std::string& entry,
                            uint64_t problems, const std::string& undo) {
  const std::string line = "objtool: " + ShownPath(store) + ": restored, but the entry " + entry +
                           " is damaged (" + std::to_string(problems) +
                           (problems == 1 ? " problem" : " problems") + " that objtool check finds)";
  // `undo` is the entry that holds the store as it was before the restore; without one, no command
  // to go back can be offered.
  if (undo.empty()) return line + "\n";
  return line + "; " + RestoreCommand(store, undo) + " undoes the restore\n";
}

std::string NotMergedLine(const std::string& store, const std::string& ours,
                          const std::string& why) {
  return "objtool: " + ShownPath(store) + ": not merged, " + ShownPath(ours) + " left as it was: " + why + "\n";
}

std::string MergeNoteLine(const std::string& store, const std::string& side,
                          const std::string& what) {
  // An empty `what` stands for an empty side, not for a missing message.
  if (what.empty()) return "objtool: note: " + ShownPath(store) + ": " + side + " is empty, taken as all black\n";
  return "objtool: note: " + ShownPath(store) + ": " + side + ": " + what + "; merged as the editor reads it\n";
}

namespace {

// Who "theirs" is in the lines of `operation`.
std::string TheirsName(const GitOperation& operation) {
  // The branch belongs to a different side depending on the operation: for a merge it names
  // theirs, but for a rebase it is the branch being replayed and for a switch it is ours. It is
  // therefore added to "theirs" only in the merge cases.
  switch (operation.kind) {
    case GitOperation::kRebase: return "the replayed commit";
    case GitOperation::kMerge:
    case GitOperation::kServer:
      return operation.branch.empty() ? "theirs" : "theirs (" + operation.branch + ")";
    default: return "theirs";
  }
}

// The line that says which side is which, "" where git's own words do.
std::string SidesLine(const GitOperation& operation) {
  const std::string commit = operation.commit.empty() ? "" : " (" + operation.commit + ")";
  switch (operation.kind) {
    // With branch "topic" and onto "main" this begins "rebasing topic onto main: ours is upstream
    // (main and the commits replayed so far)". Parts that are not known drop out, except that an
    // unknown `onto` is described in words inside the brackets.
    case GitOperation::kRebase: {
      const std::string branch = operation.branch.empty() ? "" : " " + operation.branch;
      const std::string onto = operation.onto.empty() ? "" : " onto " + operation.onto;
      return "rebasing" + branch + onto + ": ours is upstream (" +
             (operation.onto.empty() ? "the commit rebased onto" : operation.onto) +
             " and the commits replayed so far), theirs the commit being replayed" +
             (operation.replayed.empty() ? "" : ", " + operation.replayed);
    }
    case GitOperation::kPick: return "ours is HEAD, theirs the commit being picked" + commit;
    case GitOperation::kRevert:
      return "ours is HEAD, theirs the parent of the commit being reverted" + commit +
             ", so that theirs takes its change back";
    case GitOperation::kStash: return "ours is HEAD, theirs the stash being applied";
    case GitOperation::kSwitch:
      return "git checkout -m: ours is " +
             (operation.branch.empty() ? std::string("the branch being checked out")
                                       : operation.branch + ", the branch being checked out") +
             ", theirs the store as the work tree held it";
    case GitOperation::kRedo:
      return "git checkout -m redoes the merge under way: ours is HEAD, theirs its other side";
    case GitOperation::kApply: return "ours is HEAD, theirs the patch being applied";
    default: return "";
  }
}

}  // namespace

// `store` is the name shown at the start of the lines, while `absolute` goes into the restore
// commands, so that they work from another folder too. `in_conflicts` and `whole` are history
// entries, and `folder` is where their files lie.
std::string KeptLines(const std::string& store, const std::string& absolute,
                      const GitOperation& operation, const std::string& in_conflicts,
                      const std::string& whole, const std::string& folder) {
  const std::string shown = ShownPath(store);
  const std::string theirs = TheirsName(operation);
  // with no work tree there is no store to restore into: the entries' files
  const bool server = operation.kind == GitOperation::kServer;
  // For the server case this is the path of the entry's file, otherwise a command to run.
  const auto way = [&](const std::string& entry) {
    return server ? ShownPath(folder + "/" + entry) : RestoreCommand(absolute, entry);
  };
  std::string lines = shown + ": " + theirs + " in the conflicting cells, every cell merged cleanly kept: " +
                      way(in_conflicts) + "\n";
  // An empty `whole` means that there is no entry to point to, as theirs held no pictures.
  if (whole.empty()) return lines + shown + ": theirs is an empty store, all black\n";
  return lines + shown + ": " + theirs + " whole" +
         (server ? std::string(": ") : " (with --kind K only its picture K): ") + way(whole) + "\n";
}

std::string ConflictLines(const std::string& store, const std::string& absolute,
                          const GitOperation& operation, bool no_base,
                          const std::string& in_conflicts, const std::string& whole,
                          const std::string& folder) {
  const std::string shown = ShownPath(store);
  std::string lines;
  // Without a common base no cell can be credited to one side. The remark that both sides added
  // the store is left out when the operation is unknown, since nothing then supports it.
  if (no_base) {
    lines += shown + ": no common base" + (operation.kind == GitOperation::kUnknown ? "" : " (both sides added the store)") +
             ": every cell that differs between the sides conflicts\n";
  }
  const std::string sides = SidesLine(operation);
  // SidesLine is empty for a merge, a server merge and an unknown operation, and no line is added
  // for them.
  if (!sides.empty()) lines += shown + ": " + sides + "\n";
  const std::string theirs = TheirsName(operation);
  // Each branch ends its text with a colon or a semicolon clause leading into KeptLines, which
  // must therefore follow directly. The rebase has wording of its own because ours is upstream
  // there, not the user's commit.
  switch (operation.kind) {
    case GitOperation::kRebase:
      lines += shown + ": the conflicting cells keep upstream's colour, and git add keeps them so "
               "(git rebase --continue then drops the commit if nothing else of it is left); to "
               "take the replayed commit's instead:\n";
      break;
    case GitOperation::kServer: {
      const std::string ours = operation.ours.empty() ? "ours" : "ours (" + operation.ours + ")";
      lines += shown + ": merged without a work tree" +
               (operation.command.empty() ? "" : " (" + operation.command + ")") +
               ": the conflicting cells keep " + ours + " in the merged tree; " + theirs +
               " is kept in objedit's history on this machine, there being no store here to "
               "restore it into:\n";
      break;
    }
    default: {
      // Ours is HEAD in a merge and the branch being checked out in a switch; the other operations
      // here keep the bare word, as the sides line above has explained them where it could.
      std::string ours = "ours";
      if (operation.kind == GitOperation::kMerge) ours += " (HEAD)";
      if (operation.kind == GitOperation::kSwitch && !operation.branch.empty()) ours += " (" + operation.branch + ")";
      lines += shown + ": the conflicting cells keep " + ours + ", and git add keeps them so; to take " +
               theirs + " instead:\n";
    }
  }
  return lines + KeptLines(store, absolute, operation, in_conflicts, whole, folder);
}

}  // namespace objtool
