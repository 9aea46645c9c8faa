#include "objtool/git/merge_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/replace_file.h"

#include "objtool/colour_option.h"
#include "objtool/exit_status.h"
#include "objtool/git/git_operation.h"
#include "objtool/objtool_lines.h"
#include "pictures/picture_compare.h"
#include "pictures/standard_colours.h"
#include "store/store.h"
#include "store/store_paths.h"
#include "store/store_side.h"

const char* const kMergeHelp =
    "Usage: objtool merge [--plain] [--color WHEN] [--] BASE OURS THEIRS [PATH]\n"
    "Merges two stores that both changed BASE, cell by cell, for all three\n"
    "pictures, and writes the result into OURS: git's merge driver (%O %A %B\n"
    "%P; see objtool git-setup). A cell changed on one side only takes that\n"
    "side's colour, changed alike on both that colour; changed differently on\n"
    "both it is a conflict and keeps OURS's colour. BASE is read as the editor\n"
    "reads it, black where values are missing: an empty BASE (a store committed\n"
    "empty) is all black, and a short one or one with text that is not a\n"
    "number black from there on, with a note. A missing BASE, or git's empty\n"
    "one where both sides added the store (git is asked whether the merge base\n"
    "holds it), means no common picture: every cell that differs between the\n"
    "sides is a conflict. PATH is the store the files stand for (default\n"
    "OURS): its history keeps OURS as it was and, on a conflict, the whole of\n"
    "THEIRS and the merge with THEIRS in the conflicting cells, so that\n"
    "objtool restore gives either. OURS is replaced through the safe save and\n"
    "is always a store the editor writes, never one with conflict markers; when\n"
    "it cannot be written it is left as it was, and the line says so.\n"
    "\n"
    "Everything it says goes to standard error: standard output is git's (git\n"
    "merge-tree prints the merged tree there). On a conflict, each picture with\n"
    "conflicting cells gets a line naming them by (column, row), then ours,\n"
    "theirs and the conflicting cells side by side, drawn as objtool show draws\n"
    "them; the last lines say which side is which, as the git command that runs\n"
    "the driver makes them (in a rebase ours is upstream, in git checkout -m\n"
    "BRANCH ours is BRANCH and theirs the work tree's store), and give the two\n"
    "objtool restore commands, with the store's absolute path. A merge with no\n"
    "work tree (git merge-tree, a bare repository) names the files in the\n"
    "history's folder instead. A side the editor does not read whole (text that\n"
    "is not a number, such as a conflict marker, or a file cut short), or OURS\n"
    "or THEIRS with a value outside 0 to 15, is refused and nothing is written.\n"
    "A side the editor reads whole but does not write that way (text after the\n"
    "576th value, say) is merged as the editor reads it, with a note. An empty\n"
    "OURS or THEIRS is an empty store, all black.\n"
    "\n"
    "  -p, --plain         hex digits instead of colours\n"
    "      --color WHEN    auto (the default): colour when standard error is a\n"
    "                      terminal, unless NO_COLOR is set and not empty or\n"
    "                      TERM is dumb; always; never\n"
    "      --virtual-base  git's merge of two merge bases (merge.objects-base):\n"
    "                      a cell they settle differently is written as -1, a\n"
    "                      value no side of a merge holds, so that the merge\n"
    "                      that follows reports it as a conflict unless both\n"
    "                      sides agree; nothing is kept or printed\n"
    "\n"
    "Exit status: 0 when merged cleanly, 1 when cells conflict (git then marks\n"
    "the path conflicted), 2 for a usage error, a side that cannot be read or\n"
    "is refused, or a result that could not be written.\n";

namespace {

constexpr const char* kSideNames[] = {"base", "ours", "theirs"};
enum Side { kBase, kOurs, kTheirs };

// A cell the merge of two merge bases could not settle: a value no store
// the merge takes as a side can hold, written only into the virtual base
// git builds for a criss-cross merge, never into a work tree.
constexpr int32_t kUnsettledCell = -1;

// The result of the three-way merge of one picture.
struct PictureMerge {
  ObjectImage merged{};
  CellMarks conflicts{};
};

// One side's change wins over no change; two different changes conflict
// and keep ours. A base cell no side can hold (unsettled, or no base at
// all) is a change on both sides, so the sides must agree.
PictureMerge MergePicture(const ObjectImage& base, const ObjectImage& ours,
                          const ObjectImage& theirs) {
  PictureMerge result;
  for (int cell = 0; cell < kImageCells; ++cell) {
    const int32_t b = base[cell], o = ours[cell], t = theirs[cell];
    result.merged[cell] = o == b ? t : o;
    result.conflicts[cell] = o != b && t != b && o != t;
  }
  return result;
}

// The merge of two merge bases into the virtual base of a criss-cross
// merge: a cell that conflicts, or that either side holds unsettled while
// the other differs, is unsettled, so that the outer merge takes it only
// where its two sides agree.
ObjectImage VirtualBase(const ObjectImage& base, const ObjectImage& ours,
                        const ObjectImage& theirs) {
  ObjectImage result{};
  for (int cell = 0; cell < kImageCells; ++cell) {
    const int32_t b = base[cell], o = ours[cell], t = theirs[cell];
    if (o == t) {
      result[cell] = o;
    } else if (o == kUnsettledCell || t == kUnsettledCell || (o != b && t != b)) {
      result[cell] = kUnsettledCell;
    } else {
      result[cell] = o == b ? t : o;
    }
  }
  return result;
}

// "theirs (FILE)", or "theirs" when the files stand for a store named
// apart (git's temporary copies, whose names mean nothing to a user).
std::string SideName(int side, const std::string& file, bool named_apart) {
  if (named_apart) return kSideNames[side];
  return std::string(kSideNames[side]) + " (" + file + ")";
}

// The absolute path of the store, for hints typed in any folder.
std::string AbsoluteStore(const std::string& store) {
  std::string canonical;
  Failure failure;
  if (CanonicalStorePath(store, &canonical, &failure)) return canonical;
  return store;
}

// The folder of the store's history, where a merge without a work tree
// tells its entries are.
std::string HistoryFolder(const std::string& store) {
  std::string canonical;
  Failure failure;
  StoreHistory history;
  if (!CanonicalStorePath(store, &canonical, &failure) || !history.Open(canonical, false, &failure)) return "";
  return history.folder();
}

// Writes the virtual base into `path` through a new file that replaces it,
// and keeps nothing: it is git's temporary file, no store of the user's.
bool WriteVirtualBase(const std::string& path, const std::string& text, Failure* failure) {
  struct stat st;
  ReplaceOptions options;
  options.prefix = ".objtool-merge-";
  options.keep = stat(path.c_str(), &st) == 0 ? &st : nullptr;
  options.flush = false;
  options.size = static_cast<off_t>(text.size());
  FileReplacement file;
  return file.Begin(path, path, options, failure) && file.Write(text, failure) &&
         file.Commit(failure);
}

}  // namespace

int RunMerge(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() < 3) return io.Usage("needs three stores: merge BASE OURS THEIRS [PATH]");
  if (args.positional.size() > 4) return io.Usage("too many arguments");
  bool colour = false;
  std::string error;
  // the report goes to standard error, so its colours follow that
  const Streams report_stream{io.out, io.err, io.command, isatty(STDERR_FILENO) != 0};
  if (!WantsColour(args, report_stream, &colour, &error)) return io.Usage(error);
  const bool virtual_base = args.Has("virtual-base");
  const std::string& ours_path = args.positional[1];
  const bool named_apart = args.positional.size() == 4;
  const std::string store = named_apart ? args.positional[3] : ours_path;
  const auto refuse = [&](const std::string& why) {
    io.err << objtool::NotMergedLine(store, named_apart ? "ours" : ours_path, why);
    return kExitUsage;
  };
  if (ours_path == "-") return io.Usage("OURS is written to: it cannot be \"-\"");

  StoreSide sides[3];
  bool no_base = false;
  for (int side = kBase; side <= kTheirs; ++side) {
    const std::string& path = args.positional[side];
    const std::string name = SideName(side, path, named_apart);
    Failure failure;
    if (!ReadStoreSide(path, &sides[side], &failure)) {
      // a missing base: the sides have no common picture
      if (side == kBase && failure.error == ENOENT) {
        no_base = true;
        continue;
      }
      // git's temporary file means nothing to a user: the line names the store
      return refuse(name + ": " + (named_apart ? Reason(failure) : PathAndReason(failure)));
    }
    const StoreSide& read = sides[side];
    // a base is read as the editor reads it, black where values are
    // missing: an empty committed store is the all-black one the editor
    // makes of it; its values never reach the result, and a merge base's
    // may be unsettled
    if (side == kBase) continue;
    if (!read.refusal.empty()) return refuse(name + ": " + read.refusal);
    if (!read.outside.empty() && !virtual_base) return refuse(name + ": " + read.outside);
  }
  // git's empty base is a store committed empty, or none at all where both
  // sides added the store: the commits tell which
  const GitOperation operation = FindGitOperation(store);
  if (!no_base && sides[kBase].empty() && named_apart) {
    bool known = false;
    no_base = !BaseHoldsStore(operation, store, &known) && known;
  }
  if (no_base) {
    for (ObjectImage& picture : sides[kBase].pictures) picture.fill(kUnsettledCell);
  }

  if (virtual_base) {
    StorePictures base{};
    for (int kind = 0; kind < kKindCount; ++kind) {
      base[kind] = VirtualBase(sides[kBase].pictures[kind], sides[kOurs].pictures[kind],
                               sides[kTheirs].pictures[kind]);
    }
    Failure failure;
    if (!WriteVirtualBase(ours_path, StoreText(base), &failure)) return refuse(PathAndReason(failure));
    return kExitSuccess;
  }

  // everything this merge says goes to standard error: git merge-tree and
  // the forges that run it read standard output as git's own
  for (int side = no_base ? kOurs : kBase; side <= kTheirs; ++side) {
    const StoreSide& read = sides[side];
    const std::string name = SideName(side, args.positional[side], named_apart);
    const std::string& what = side == kBase && !read.refusal.empty() ? read.refusal : read.note;
    if (read.empty() || !what.empty()) io.err << objtool::MergeNoteLine(store, name, what);
  }

  StorePictures merged{};
  StorePictures theirs_in_conflicts{};
  PictureMerge results[kKindCount];
  int conflicting = 0;
  for (int kind = 0; kind < kKindCount; ++kind) {
    results[kind] = MergePicture(sides[kBase].pictures[kind], sides[kOurs].pictures[kind],
                                 sides[kTheirs].pictures[kind]);
    merged[kind] = results[kind].merged;
    theirs_in_conflicts[kind] = results[kind].merged;
    for (int cell = 0; cell < kImageCells; ++cell) {
      if (results[kind].conflicts[cell]) theirs_in_conflicts[kind][cell] = sides[kTheirs].pictures[kind][cell];
    }
    conflicting += MarkedCount(results[kind].conflicts);
  }

  // their side whole, then the merge with theirs in the conflicting cells,
  // in the history before anything changes
  std::string whole, in_conflicts, folder;
  if (conflicting > 0) {
    Failure failure;
    if (!KeepStoreText(store, HistoryReason::kMergeTheirs, sides[kTheirs].text, &failure, &whole) ||
        !KeepStoreText(store, HistoryReason::kMergeTheirsInConflicts, StoreText(theirs_in_conflicts),
                       &failure, &in_conflicts)) {
      return refuse("their side could not be kept in the history: " + PathAndReason(failure));
    }
    folder = HistoryFolder(store);
  }
  const std::string text = StoreText(merged);
  if (text != sides[kOurs].text) {
    SaveSettings settings;
    settings.reason = HistoryReason::kBeforeMerge;
    settings.history_of = store;
    settings.waiting = [&io](const std::string& path) { io.err << objtool::WaitingLine(path); };
    SaveReport report = SaveStoreAt(ours_path, merged, settings);
    if (!report.saved()) {
      // the store's name, never git's temporary file, and what is kept
      io.err << objtool::NotMergedLine(store, named_apart ? "ours" : ours_path,
                                       "the merge could not be written: " +
                                           (named_apart ? Reason(*report.failure) : PathAndReason(*report.failure)));
      if (conflicting > 0) {
        io.err << objtool::KeptLines(store, AbsoluteStore(store), operation, in_conflicts, whole, folder);
      }
      return kExitUsage;
    }
    report.store = AbsoluteStore(store);  // its history holds what the save kept
    // with no work tree there is no store to restore into
    if (operation.kind == GitOperation::kServer) {
      report.store = store;
      report.old_entry.clear();
    }
    io.err << objtool::SaveLines(report);
  }
  if (conflicting == 0) return kExitSuccess;

  const bool true_colour = TerminalHasTrueColour(std::getenv("COLORTERM"));
  for (int kind = 0; kind < kKindCount; ++kind) {
    const CellMarks& conflicts = results[kind].conflicts;
    const int count = MarkedCount(conflicts);
    if (count == 0) continue;
    io.err << store << ": " << kKindNames[kind] << ": " << count
           << (count == 1 ? " cell" : " cells") << " changed differently on both sides: "
           << MarkedCells(conflicts) << '\n'
           << SideBySide("ours", sides[kOurs].pictures[kind], "theirs",
                         sides[kTheirs].pictures[kind], "conflicts", conflicts, !colour,
                         true_colour);
  }
  io.err << objtool::ConflictLines(store, AbsoluteStore(store), operation, no_base, in_conflicts,
                                   whole, folder);
  return kExitFailure;
}
