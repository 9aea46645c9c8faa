/*
 * Merges two changed copies of a store against their common base and writes the result over OURS,
 * as a git merge driver does. RunMerge reads and vets all three sides, merges them picture by
 * picture in memory, keeps THEIRS in the history if cells conflict, and only then saves. The
 * conflict report comes last, since it names a history entry whose index the save can shift. Two
 * paths run through it: the file that is written, and the store it stands for, which owns the
 * history and appears in the messages.
 */
#include "tools/merge_command.h"

#include <cstdlib>
#include <vector>

#include "store/store.h"
#include "store/store_paths.h"
#include "tools/colour_option.h"
#include "tools/objtool.h"
#include "tools/objtool_lines.h"
#include "tools/picture_compare.h"
#include "tools/standard_colours.h"
#include "tools/store_side.h"

const char* const kMergeHelp =
    "Usage: objtool merge BASE OURS THEIRS [PATH] [--plain] [--color WHEN]\n"
    "Merges two stores that both changed BASE, cell by cell, for all three\n"
    "pictures, and writes the result into OURS: git's merge driver (%O %A %B\n"
    "%P; see objtool git-setup). A cell changed on one side only takes that\n"
    "side's colour, changed alike on both that colour; changed differently on\n"
    "both it is a conflict and keeps OURS's colour. PATH is the store the\n"
    "files stand for (default OURS): its history keeps OURS as it was and, on\n"
    "a conflict, the whole of THEIRS, so that objtool restore gives it back.\n"
    "OURS is replaced through the safe save and is always a store the editor\n"
    "writes, never one with conflict markers.\n"
    "\n"
    "On a conflict, each picture with conflicting cells gets a line naming\n"
    "them by (column, row), then ours, theirs and the conflicting cells side\n"
    "by side, drawn as objtool show draws them; a last line tells how to get\n"
    "their side back. A side the editor does not read whole (text that is not\n"
    "a number, such as a conflict marker, or a file cut short), or with a\n"
    "value outside 0 to 15, is refused and nothing is written. A side the\n"
    "editor reads whole but does not write that way (text after the 576th\n"
    "value, say) is merged as the editor reads it, with a note. An empty side\n"
    "is an empty store, all black.\n"
    "\n"
    "  -p, --plain         hex digits instead of colours\n"
    "      --color WHEN    auto (the default): colour when standard output is a\n"
    "                      terminal, unless NO_COLOR is set and not empty or\n"
    "                      TERM is dumb; always; never\n"
    "\n"
    "Exit status: 0 when merged cleanly, 1 when cells conflict (git then marks\n"
    "the path conflicted), 2 for a usage error, a side that cannot be read or\n"
    "is refused, or a result that could not be written.\n";

namespace {

constexpr const char* kSideNames[] = {"base", "ours", "theirs"};
// The values index kSideNames, the sides array in RunMerge and the first three positional
// arguments alike, so all of them must keep this order.
enum Side { kBase, kOurs, kTheirs };

// The result of the three-way merge of one picture.
struct PictureMerge {
  ObjectImage merged{};
  CellMarks conflicts{};
};

PictureMerge MergePicture(const ObjectImage& base, const ObjectImage& ours,
                          const ObjectImage& theirs) {
  PictureMerge result;
  for (int cell = 0; cell < kImageCells; ++cell) {
    // With base 3, ours 3 and theirs 7 the cell becomes 7; with ours 5 and theirs 3 it becomes 5.
    // With ours 5 and theirs 7 it is marked and keeps 5; if both are 5 it is 5 without a mark.
    const int32_t b = base[cell], o = ours[cell], t = theirs[cell];
    // one side's change wins over no change; two different changes conflict
    result.merged[cell] = o == b ? t : o;
    result.conflicts[cell] = o != b && t != b && o != t;
  }
  return result;
}

// "theirs (FILE)": a side as the lines name it.
std::string SideName(int side, const std::string& file) {
  return std::string(kSideNames[side]) + " (" + file + ")";
}

// The index in objtool history of the entry `name` of the store's history,
// or 0 when it is not there.
size_t EntryIndex(const std::string& store, const std::string& name) {
  std::string canonical;
  StoreHistory history;
  Failure failure;
  // A history that cannot be opened counts as the entry not being there, because the caller can
  // fall back on the entry's name.
  if (!CanonicalStorePath(store, &canonical, &failure) || !history.Open(canonical, false, &failure))
    return 0;
  const std::vector<HistoryEntry> entries = history.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries come oldest first while indexes count from the newest as 1: of 5 entries, the one at
    // i = 4 gets 1 and the one at i = 0 gets 5. A found entry thus gives at least 1, which leaves
    // 0 free for "not there".
    if (entries[i].name == name) return entries.size() - i;
  }
  return 0;
}

}  // namespace

int RunMerge(const CommandArgs& args, const Streams& io) {
  if (args.positional.size() < 3) return io.Usage("needs three stores: merge BASE OURS THEIRS [PATH]");
  if (args.positional.size() > 4) return io.Usage("too many arguments");
  bool colour = false;
  std::string error;
  if (!WantsColour(args, io, &colour, &error)) return io.Usage(error);
  const std::string& ours_path = args.positional[1];
  const std::string store = args.positional.size() == 4 ? args.positional[3] : ours_path;
  const auto refuse = [&](const std::string& why) {
    io.err << objtool::NotMergedLine(store, ours_path, why);
    return kExitUsage;
  };
  if (ours_path == "-") return io.Usage("OURS is written to: it cannot be \"-\"");

  StoreSide sides[3];
  for (int side = kBase; side <= kTheirs; ++side) {
    const std::string& path = args.positional[side];
    Failure failure;
    // A side can fail in two ways: it cannot be read at all, or it was read but its content is
    // refused. Either ends the merge before a note is printed or anything is saved.
    if (!ReadStoreSide(path, &sides[side], &failure)) {
      return refuse(std::string(kSideNames[side]) + ": " + PathAndReason(failure));
    }
    if (!sides[side].refusal.empty()) return refuse(SideName(side, path) + ": " + sides[side].refusal);
  }
  for (int side = kBase; side <= kTheirs; ++side) {
    const StoreSide& read = sides[side];
    const std::string name = SideName(side, args.positional[side]);
    // an empty base is git's way of saying there is none (both sides added the store)
    if ((read.empty() && side != kBase) || !read.note.empty()) {
      io.err << objtool::MergeNoteLine(store, name, read.note);
    }
  }

  StorePictures merged{};
  PictureMerge results[kKindCount];
  int conflicting = 0;
  for (int kind = 0; kind < kKindCount; ++kind) {
    results[kind] = MergePicture(sides[kBase].pictures[kind], sides[kOurs].pictures[kind],
                                 sides[kTheirs].pictures[kind]);
    merged[kind] = results[kind].merged;
    conflicting += MarkedCount(results[kind].conflicts);
  }

  // their side whole in the history before anything changes
  std::string kept;
  if (conflicting > 0) {
    Failure failure;
    // Goes before the save so that a failure here can still refuse the merge with OURS untouched;
    // a conflict saved without it would leave their colours out of the history.
    if (!KeepStoreText(store, HistoryReason::kMergeTheirs, sides[kTheirs].text, &failure, &kept)) {
      return refuse("their side could not be kept in the history: " + PathAndReason(failure));
    }
  }
  const std::string text = StoreText(merged);
  // Compares text, not cells: an OURS with the right colours but written differently is still
  // rewritten in the store's own form. When the texts are equal there is no save.
  if (text != sides[kOurs].text) {
    SaveSettings settings;
    settings.reason = HistoryReason::kBeforeMerge;
    // git hands over a temporary file as OURS, so the history is tied to the store it stands for,
    // not to the file being replaced.
    settings.history_of = store;
    settings.waiting = [&io](const std::string& path) { io.err << objtool::WaitingLine(path); };
    SaveReport report = SaveStoreAt(ours_path, merged, settings);
    report.store = store;  // its history holds what the save kept
    io.err << objtool::SaveLines(report);
    if (!report.saved()) return kExitUsage;
  }
  if (conflicting == 0) return kExitSuccess;

  const bool true_colour = TerminalHasTrueColour(std::getenv("COLORTERM"));
  for (int kind = 0; kind < kKindCount; ++kind) {
    const CellMarks& conflicts = results[kind].conflicts;
    const int count = MarkedCount(conflicts);
    if (count == 0) continue;
    io.out << store << ": " << kKindNames[kind] << ": " << count
           << (count == 1 ? " cell" : " cells") << " changed differently on both sides: "
           << MarkedCells(conflicts) << '\n'
           << SideBySide("ours", sides[kOurs].pictures[kind], "theirs",
                         sides[kTheirs].pictures[kind], "conflicts", conflicts, !colour,
                         true_colour);
  }
  // Looked up after the save, which can add an entry of its own: THEIRS kept as 1 becomes 2 once
  // the old OURS is stored after it. With no index found, the line names the entry itself.
  const size_t index = kept.empty() ? 0 : EntryIndex(store, kept);
  io.out << objtool::TheirsKeptLine(store, index > 0 ? std::to_string(index) : kept);
  return kExitFailure;
}
