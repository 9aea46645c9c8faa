// objtool's lines for the failures and saves the store reports: the values
// turned into exact lines, and the situations a user meets run through the
// program itself.
#include "objtool/objtool_lines.h"

#include <sys/stat.h>

#include <cerrno>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "objtool/tool_fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// How often `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
  // The search moves on by one character after a match, so overlapping matches count too: "aa"
  // stands twice in "aaa".
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A merge's lines: the store git merges named, a hint that the shell takes
// whole from any folder name.
TEST(ObjtoolLines, MergeLines) {
  // Each operation sets just the fields its lines need and leaves the rest at their defaults. The
  // merge sets no name for ours, and its lines say HEAD; the server operation sets one, and its
  // lines say main.
  GitOperation merge;
  merge.kind = GitOperation::kMerge;
  merge.branch = "side";
  GitOperation pick;
  pick.kind = GitOperation::kPick;
  GitOperation rebase;
  rebase.kind = GitOperation::kRebase;
  rebase.branch = "topic";
  rebase.onto = "1a2b3c4";
  rebase.replayed = "5d6e7f8 more red";
  GitOperation server;
  server.kind = GitOperation::kServer;
  server.command = "git merge-tree";
  server.ours = "main";
  server.branch = "side";
  // The lines are made while this table is built, without running the program. In ConflictLines
  // the first name is the one shown and the second goes into the restore commands: art/objects is
  // shown, '/my art/objects' is quoted for the shell. E1 is the entry for the conflicting cells
  // and E2 the one for the whole side; an empty second entry means that side was an empty store.
  const struct {
    std::string line, expected;
  } cases[] = {
      // no work tree: the entries' files, never a store to restore into
      {objtool::ConflictLines("objects", "/srv/r.git/objects", server, false, "E1", "E2", "/h/o-1"),
       "objects: merged without a work tree (git merge-tree): the conflicting cells keep ours "
       "(main) in the merged tree; theirs (side) is kept in objedit's history on this machine, "
       "there being no store here to restore it into:\n"
       "objects: theirs (side) in the conflicting cells, every cell merged cleanly kept: /h/o-1/E1\n"
       "objects: theirs (side) whole: /h/o-1/E2\n"},
      {objtool::NotMergedLine("objects", ".merge_file_a", "theirs: x"),
       "objtool: objects: not merged, .merge_file_a left as it was: theirs: x\n"},
      {objtool::MergeNoteLine("objects", "ours (o)", "line 9: empty line"),
       "objtool: note: objects: ours (o): line 9: empty line; merged as the editor reads it\n"},
      {objtool::MergeNoteLine("objects", "theirs (t)", ""),
       "objtool: note: objects: theirs (t) is empty, taken as all black\n"},
      {objtool::ConflictLines("objects", "/r/objects", merge, false, "E1", "E2"),
       "objects: the conflicting cells keep ours (HEAD), and git add keeps them so; to take "
       "theirs (side) instead:\n"
       "objects: theirs (side) in the conflicting cells, every cell merged cleanly kept: objtool "
       "restore E1 /r/objects\n"
       "objects: theirs (side) whole (with --kind K only its picture K): objtool restore E2 "
       "/r/objects\n"},
      {objtool::ConflictLines("art/objects", "/my art/objects", rebase, false, "E1", "E2"),
       "art/objects: rebasing topic onto 1a2b3c4: ours is upstream (1a2b3c4 and the commits "
       "replayed so far), theirs the commit being replayed, 5d6e7f8 more red\n"
       "art/objects: the conflicting cells keep upstream's colour, and git add keeps them so (git "
       "rebase --continue then drops the commit if nothing else of it is left); to take the "
       "replayed commit's instead:\n"
       "art/objects: the replayed commit in the conflicting cells, every cell merged cleanly kept: "
       "objtool restore E1 '/my art/objects'\n"
       "art/objects: the replayed commit whole (with --kind K only its picture K): objtool restore "
       "E2 '/my art/objects'\n"},
      {objtool::ConflictLines("objects", "/r/objects", pick, false, "E1", "E1"),
       "objects: ours is HEAD, theirs the commit being picked\n"
       "objects: the conflicting cells keep ours, and git add keeps them so; to take theirs "
       "instead:\n"
       "objects: theirs in the conflicting cells, every cell merged cleanly kept: objtool restore "
       "E1 /r/objects\n"
       "objects: theirs whole (with --kind K only its picture K): objtool restore E1 /r/objects\n"},
      {objtool::ConflictLines("objects", "/-r/objects", GitOperation{}, true, "E1", ""),
       "objects: no common base: every cell that differs between the sides conflicts\n"
       "objects: the conflicting cells keep ours, and git add keeps them so; to take theirs "
       "instead:\n"
       "objects: theirs in the conflicting cells, every cell merged cleanly kept: objtool restore "
       "E1 /-r/objects\n"
       "objects: theirs is an empty store, all black\n"},
  };
  // EXPECT lets the remaining cases run after a mismatch, so one run shows all the wrong lines.
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST(ObjtoolLines, ValuesToLines) {
  // One failure serves both as the reason the old store was not kept and as the reason the picture
  // was not kept. The expected lines therefore show how the same text reads in each place.
  const Failure folder_gone = MakeFailure(Step::kMakeFolder, "/s/objedit", ENOTDIR);
  // A failure together with a picture entry means the save did not happen but the picture is not
  // lost. The entry is given by its full name, while the expected command has just the stamp in
  // front of -discarded-wall, which is enough to name it.
  SaveReport kept;
  kept.store = "shelf/o";
  kept.failure = MakeFailure(Step::kIsDirectory, "shelf/o");
  kept.picture_entry = "20261213T162001.123456Z-discarded-wall";
  // Same as above but for a FIFO, where the restore would fail again as long as the FIFO is there.
  // The line must therefore add that the store has to be moved aside first.
  SaveReport into_fifo;
  into_fifo.store = "game/ff";
  into_fifo.failure = MakeFailure(Step::kNotRegular, "game/ff");
  into_fifo.picture_entry = "20261213T162001.123456Z-discarded-wall";
  // No picture entry is set, so the line offers no restore command and says just when the restore
  // will work. It is passed to SaveLines with true, which puts "not restored" in front of the
  // reason.
  SaveReport restore_into_fifo;
  restore_into_fifo.store = "ff";
  restore_into_fifo.failure = MakeFailure(Step::kNotRegular, "ff");
  // The "5" is the number of the first line whose text would be lost. All three failures are
  // joined into one line, with the history's reason in brackets, so the store's name stands there
  // once.
  SaveReport refused;
  refused.store = "objects";
  refused.failure = MakeFailure(Step::kUnkeptText, "objects", 0, "5");
  refused.history_failure = folder_gone;
  refused.picture_failure = folder_gone;
  // No failure is set, so the save went through and these are warnings, a line for each. With no
  // old entry there is nothing to restore from, and the line about dropped text ends without a
  // command.
  SaveReport warned;
  warned.store = "shelf/o";
  warned.history_failure = folder_gone;
  warned.dropped_line = 3;
  // The same dropped line as above, now with an entry that holds the old store. That entry alone
  // adds the command that gives the old store back.
  SaveReport dropped;
  dropped.store = "shelf/o";
  dropped.dropped_line = 3;
  dropped.old_entry = "20261213T162001.000001Z-before-save";
  // The picture's failure carries the same path as the store, and the expected line does not
  // repeat it. In the refused report the path is another one, /s/objedit, and is shown.
  SaveReport waited;
  waited.store = "objects";
  waited.failure = MakeFailure(Step::kWait, "objects", 0, "10 s");
  waited.picture_failure = MakeFailure(Step::kFolder, "objects", ENOENT);
  // The texts after the file names, such as "No space left on device", are the C library's for the
  // errno given; a failure made without an errno has none. Some cases come in pairs that differ in
  // one point: 1 problem against 3 problems, or the default store, which the hint leaves out,
  // against shelf/o, which it must name.
  const struct {
    const char* what;
    std::string line;
    std::string expected;
  } cases[] = {
      {"a missing file", objtool::FailureLine(MakeFailure(Step::kOpen, "gone", ENOENT)),
       "objtool: gone: No such file or directory\n"},
      {"a full disk", objtool::FailureLine(MakeFailure(Step::kWrite, "out.png", ENOSPC)),
       "objtool: out.png: No space left on device\n"},
      {"a failed flush", objtool::FailureLine(MakeFailure(Step::kFlush, "o", EIO)),
       "objtool: o: could not flush to disk: Input/output error\n"},
      {"no history folder",
       objtool::FailureLine(MakeFailure(Step::kHistory, "", 0, "neither XDG_STATE_HOME nor HOME "
                                                               "names a folder")),
       "objtool: has no history folder: neither XDG_STATE_HOME nor HOME names a folder\n"},
      {"a history folder of another user",
       objtool::FailureLine(MakeFailure(Step::kUnsafeFolder, "/s/h/objects-1", 0,
                                        "it belongs to user 65534, not to you")),
       "objtool: /s/h/objects-1: refused as a history folder: it belongs to user 65534, not to "
       "you\n"},
      {"a store-path written again",
       objtool::FailureLine(MakeFailure(Step::kPathRewritten, "/s/h/objects-1/store-path")),
       "objtool: /s/h/objects-1/store-path: was missing or damaged and is written again\n"},
      {"a damaged entry's mark", objtool::ProblemsMark(1), "(damaged: 1 problem)"},
      {"a restore from a damaged entry",
       objtool::FaultyEntryLine("shelf/o", "E", 3, "20261213T162001.000002Z-before-restore"),
       "objtool: shelf/o: restored, but the entry E is damaged (3 problems that objtool check "
       "finds); objtool restore 20261213T162001.000002Z shelf/o undoes the restore\n"},
      {"a restore from a damaged entry, the old store not kept",
       objtool::FaultyEntryLine("shelf/o", "E", 1, ""),
       "objtool: shelf/o: restored, but the entry E is damaged (1 problem that objtool check "
       "finds)\n"},
      {"a name with a newline stays on one line",
       objtool::FailureLine(MakeFailure(Step::kOpen, "two\nlines\t\x1b", ENOENT)),
       "objtool: $'two\\nlines\\t\\x1b': No such file or directory\n"},
      {"fully transparent pixels taken as their own colour", objtool::TransparentTakenLine("in.png", 2),
       "objtool: note: in.png: 2 cells' fully transparent pixels taken as their own colour, as the "
       "image names no transparent colour; --transparent COLOUR reads them as the colour export "
       "made transparent\n"},
      {"standard output a terminal", objtool::FailureLine(MakeFailure(Step::kTerminal, "")),
       "objtool: standard output is a terminal; a PNG image is not written to a terminal\n"},
      {"an image refused", objtool::FailureLine(MakeFailure(Step::kRefused, "in.png", 0,
                                                            "not a PNG image")),
       "objtool: in.png: not a PNG image\n"},
      {"an image that cannot be read",
       objtool::FailureLine(MakeFailure(Step::kRead, "in.png", EISDIR)),
       "objtool: in.png: could not read: Is a directory\n"},
      {"cells mapped to the nearest colour", objtool::MappedLine("in.png", 1),
       "objtool: note: in.png: 1 cell mapped to the nearest of the 16 colours\n"},
      {"no such entry in the history of ./objects",
       objtool::FailureLine(MakeFailure(Step::kNoEntry, "objects", 0, "9")),
       "objtool: objects: no entry 9 in its history; objtool history lists them\n"},
      {"no such entry in the history of another store",
       objtool::FailureLine(MakeFailure(Step::kNoEntry, "shelf/o", 0, "0")),
       "objtool: shelf/o: no entry 0 in its history; objtool history shelf/o lists them\n"},
      {"a hint for a store the shell would split, quoted",
       objtool::FailureLine(MakeFailure(Step::kNoEntry, "my game/objects", 0, "9")),
       "objtool: my game/objects: no entry 9 in its history; objtool history 'my game/objects' "
       "lists them\n"},
      {"a stamp that two entries have",
       objtool::FailureLine(MakeFailure(Step::kAmbiguousEntry, "shelf/o", 0,
                                        "20270104T120000.000001Z-before-merge "
                                        "20270104T120000.000001Z-merge-theirs-in-conflicts")),
       "objtool: shelf/o: the stamp 20270104T120000.000001Z names two entries in its history, "
       "20270104T120000.000001Z-before-merge and "
       "20270104T120000.000001Z-merge-theirs-in-conflicts; name one by its whole name\n"},
      {"an empty history", objtool::FailureLine(MakeFailure(Step::kEmptyHistory, "shelf/o")),
       "objtool: shelf/o: has no history to restore from\n"},
      {"no store in the folder",
       objtool::StoreFailureLine("show", MakeFailure(Step::kOpen, "objects", ENOENT)),
       "objtool: objects: No such file or directory; objedit in this folder makes it when it "
       "saves a picture, or name another store: objtool show FILE\n"},
      {"a named store missing, its name quoted for the shell",
       objtool::StoreFailureLine("export", MakeFailure(Step::kOpen, "my game/objects", ENOENT)),
       "objtool: my game/objects: No such file or directory; objedit 'my game/objects' makes it "
       "when it saves a picture, or name another store: objtool export FILE -o OUT.png\n"},
      {"a side of diff missing",
       objtool::StoreFailureLine("diff", MakeFailure(Step::kOpen, "new", ENOENT)),
       "objtool: new: No such file or directory; objedit new makes it when it saves a picture, or "
       "name another store: objtool diff OLD NEW\n"},
      {"a store in a folder that is missing: no save could make it",
       objtool::StoreFailureLine("check", MakeFailure(Step::kFolder, "gone/objects", ENOENT)),
       "objtool: gone/objects: could not open its folder: No such file or directory\n"},
      {"a store there but not readable",
       objtool::StoreFailureLine("show", MakeFailure(Step::kOpen, "objects", EACCES)),
       "objtool: objects: Permission denied\n"},
      {"a command's usage", objtool::UsageLine("restore", "too many arguments"),
       "objtool: restore: too many arguments; see objtool restore --help\n"},
      {"objtool's own usage", objtool::UsageLine("", "no command given"),
       "objtool: no command given; see objtool --help\n"},
      {"a failed save, the picture kept", objtool::SaveLines(kept),
       "objtool: shelf/o: is a directory; the picture is kept in the history: objtool restore "
       "20261213T162001.123456Z shelf/o\n"},
      {"a save into a FIFO, the picture kept", objtool::SaveLines(into_fifo),
       "objtool: game/ff: is not a regular file; the picture is kept in the history: objtool "
       "restore 20261213T162001.123456Z game/ff works once game/ff is moved aside, since a save "
       "replaces only a regular file\n"},
      {"a restore into a FIFO", objtool::SaveLines(restore_into_fifo, true),
       "objtool: ff: not restored: is not a regular file; the restore works once ff is moved "
       "aside, since a save replaces only a regular file\n"},
      {"a save refused for text it would drop", objtool::SaveLines(refused),
       "objtool: objects: holds text from line 5 on that this save would drop, and its history "
       "could not keep a copy (/s/objedit: could not make the folder: Not a directory); the "
       "picture could not be kept either: /s/objedit: could not make the folder: Not a "
       "directory\n"},
      {"a save with two warnings", objtool::SaveLines(warned),
       "objtool: shelf/o: the old store was not kept in its history: /s/objedit: could not make "
       "the folder: Not a directory\n"
       "objtool: shelf/o: reading stopped at line 3, so the text from there on is not in the "
       "saved store\n"},
      {"text dropped, the old store kept", objtool::SaveLines(dropped),
       "objtool: shelf/o: reading stopped at line 3, so the text from there on is not in the "
       "saved store; objtool restore 20261213T162001.000001Z shelf/o gives the old store back\n"},
      {"a wait too long, the picture not kept", objtool::SaveLines(waited),
       "objtool: objects: another save did not end within 10 s; the picture could not be kept "
       "either: could not open its folder: No such file or directory\n"},
      {"a restore that failed", objtool::SaveLines(kept, true),
       "objtool: shelf/o: not restored: is a directory; the picture is kept in the history: "
       "objtool restore 20261213T162001.123456Z shelf/o\n"},
      {"a clean save", objtool::SaveLines(SaveReport{}), ""},
      {"waiting", objtool::WaitingLine("shelf/o"),
       "objtool: waiting for another save of shelf/o\u2026\n"},
  };
  // The trace prints the case's description, since many of the lines are too alike to tell from
  // the text alone which case failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line, c.expected);
  }
}

// What a user meets, through the program: each path once, each hint
// naming the store it acts on.
TEST(ObjtoolLines, SituationsThroughTheProgram) {
  // The steps below share one folder and one history and build on each other, so their order
  // matters. The image is the floor's picture at scale 1; some steps import it as the wall, as
  // import goes by the kind it is told and not by what the image shows.
  ScopedTempDir folder;
  WriteArgbPng("p.png", 16, 12, PictureArgb(PalettePictures()[1], 1));
  ASSERT_EQ(mkdir("shelf", 0755), 0);

  // no store in the folder: each command that reads one says how to make it
  const Failure no_store = MakeFailure(Step::kOpen, "objects", ENOENT);
  // check and diff report a missing store with status 2, show and export with 1. Diff is given two
  // missing stores and must name the first. In the last case the folder itself is missing, so no
  // hint to make the store is given.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } missing[] = {
      {{"show"}, 1, objtool::StoreFailureLine("show", no_store)},
      {{"check"}, 2, objtool::StoreFailureLine("check", no_store)},
      {{"export", "-o", "out.png"}, 1, objtool::StoreFailureLine("export", no_store)},
      {{"diff", "objects", "shelf/objects"}, 2, objtool::StoreFailureLine("diff", no_store)},
      {{"show", "shelf/none/objects"}, 1,
       "objtool: shelf/none/objects: could not open its folder: No such file or directory\n"},
  };
  for (const auto& c : missing) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = RunTool(c.args, folder.path());
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // Reading commands that fail must leave nothing behind: neither an empty store nor the out.png
  // that export was asked for.
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"p.png", "shelf"}));

  // unreadable text in a store with another name
  WriteFileOrDie("shelf/o", "1\n2\nx\n");
  // The third line is no number, so reading stops there and the new store cannot hold that text.
  // The import still succeeds because the history takes a copy first; the last step of this test
  // shows the refusal when it cannot.
  ToolRun run = RunTool({"import", "wall", "p.png", "shelf/o"}, folder.path());
  EXPECT_EQ(run.exit_code, 0);
  // Stamps come from the clock, so they are matched by shape: 8 digits, T, 6 digits, a point, 6
  // digits and Z, as in 20261213T162001.000001Z.
  const std::string stamp = R"(\d{8}T\d{6}\.\d{6}Z)";
  // regex_match has to cover the whole text, so an extra line on standard error fails the check as
  // well.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("objtool: shelf/o: reading stopped at line 3, so the text from there on "
                          "is not in the saved store; objtool restore " + stamp +
                          " shelf/o gives the old store back\n")))
      << run.err;
  // giving it back keeps that text, so nothing is said to be dropped; the
  // entry is one that objtool check finds faults in, and that is said
  run = RunTool({"restore", "1", "shelf/o"}, folder.path());
  EXPECT_EQ(run.exit_code, 0);
  // The brackets around the problem count are escaped to be matched as characters, not taken as a
  // group. The first stamp names the damaged entry, the second the store that the restore
  // replaced, which is what an undo needs.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("objtool: shelf/o: restored, but the entry \\d{8}T\\d{6}\\.\\d{6}Z-before-save "
                          "is damaged \\(2 problems that objtool check finds\\); objtool restore " +
                          stamp + " shelf/o undoes the restore\n")))
      << run.err;
  EXPECT_EQ(ReadFileOrDie("shelf/o"), "1\n2\nx\n");

  // an entry that is a folder: the entry is named, not the store
  std::string history;
  // The loop keeps the last name it meets. That is the history of shelf/o as long as no other
  // store has one, so this step must stay ahead of the imports into objects and shelf/ff.
  for (const std::string& name : FolderEntries(folder.state() + "/objedit/history"))
    history = folder.state() + "/objedit/history/" + name;
  // The year 2099 puts this entry after those just made by the clock, so it is the newest and
  // entry 1 means this folder.
  const std::string entry = history + "/20991231T000000.000000Z-before-save";
  ASSERT_EQ(mkdir(entry.c_str(), 0755), 0);
  run = RunTool({"restore", "1", "shelf/o"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "objtool: " + entry + ": is a directory\n");
  // Restoring one picture has to read the entry too, and must blame the same path as restoring the
  // whole store does.
  run = RunTool({"restore", "1", "shelf/o", "--kind", "floor"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "objtool: " + entry + ": is a directory\n");
  // an entry not there: the hint lists the history of the same store
  run = RunTool({"restore", "7", "shelf/o"}, folder.path());
  // The history holds just the few entries made above, so 7 lies beyond its end. The hint has to
  // name shelf/o, because a bare objtool history would list those of the store objects.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "objtool: shelf/o: no entry 7 in its history; objtool history shelf/o lists "
                     "them\n");

  // a failed save
  ASSERT_EQ(mkdir("objects", 0755), 0);
  run = RunTool({"import", "wall", "p.png"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  // The store is the default one here, so the printed command ends right after the stamp with no
  // file name.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("objtool: objects: is a directory; the picture is kept in the history: "
                          "objtool restore " + stamp + "\n")))
      << run.err;
  // rmdir removes just an empty directory, so this also shows that the failed save put no file
  // into it. The name has to be free again for a clean folder.
  ASSERT_EQ(rmdir("objects"), 0);

  // a FIFO for the store: neither the save nor the restore replaces it, and
  // the printed restore works once it is moved aside
  ASSERT_EQ(mkfifo("shelf/ff", 0644), 0);
  // Nothing holds the other end of the FIFO, so a plain blocking open of it would hang the test;
  // the tool has to see what kind of file it is without waiting on it.
  run = RunTool({"import", "floor", "p.png", "shelf/ff"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  // The group takes in the command alone, without the condition that follows it, so that the test
  // can run exactly what a user would copy from the message.
  const std::regex kept_in_fifo_history(
      "objtool: shelf/ff: is not a regular file; the picture is kept in the history: "
      "(objtool restore " + stamp + " shelf/ff) works once shelf/ff is moved aside, since a save "
      "replaces only a regular file\n");
  std::smatch printed;
  ASSERT_TRUE(std::regex_match(run.err, printed, kept_in_fifo_history)) << run.err;
  // The match holds positions inside run.err and not the text itself. The next assignment to run
  // would leave them pointing at text that is gone, so the command is copied out now.
  const std::string restore = printed[1].str();  // before run.err is written again
  // This restore is expected to fail like the save did. The picture is already in the history, so
  // the message does not speak of keeping it again.
  run = RunTool({"restore", "1", "shelf/ff"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "objtool: shelf/ff: not restored: is not a regular file; the restore works "
                     "once shelf/ff is moved aside, since a save replaces only a regular file\n");
  // Both attempts are over at this point. A tool that had written a new file and renamed it over
  // the name would leave a regular file here.
  struct stat fifo;
  ASSERT_EQ(stat("shelf/ff", &fifo), 0);
  EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
  ASSERT_EQ(rename("shelf/ff", "shelf/ff.fifo"), 0);
  // the command as printed, its words plain ones
  std::vector<std::string> words;
  // Splitting at spaces is right here because neither the stamp nor shelf/ff needs quoting. The
  // four words are objtool, restore, the stamp and the store.
  std::istringstream command(restore);
  for (std::string word; command >> word;) words.push_back(word);
  ASSERT_EQ(words.size(), 4u);
  // RunTool takes the arguments without the program's name, so the first word is left out.
  run = RunTool({words.begin() + 1, words.end()}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // There was no store before this restore, so the two pictures that were not imported come out
  // all black, which the zeroed value stands for. Index 1 is the floor, the kind the import into
  // the FIFO was given.
  StorePictures restored{};
  restored[1] = PalettePictures()[1];
  EXPECT_EQ(ReadFileOrDie("shelf/ff"), StoreText(restored));

  // a history that cannot be written
  const std::string blocked = folder.path() + "/blocked";
  // A regular file stands where the state folder should be, so making a folder below it fails with
  // "Not a directory" whatever rights the user running the test has.
  WriteFileOrDie(blocked, "in the way");
  WriteFileOrDie("shelf/o", "1\n2\n");
  // Both lines of this store can be read, so no unreadable text is at stake. The save goes ahead
  // with status 0, and the lack of a history copy is just a warning.
  run = RunToolWithEnv({"XDG_STATE_HOME=" + blocked}, {"import", "floor", "p.png", "shelf/o"},
                       folder.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "objtool: shelf/o: the old store was not kept in its history: " + blocked +
                         "/objedit: could not make the folder: Not a directory\n");
  WriteFileOrDie("shelf/o", "1\n2\nx\n");
  // The same blocked history, but now the line "x" would be lost for good, as neither the new
  // store nor the history could hold it. The import has to refuse and return 1.
  run = RunToolWithEnv({"XDG_STATE_HOME=" + blocked}, {"import", "floor", "p.png", "shelf/o"},
                       folder.path());
  EXPECT_EQ(run.exit_code, 1);
  // The message nests the reasons for the history and the picture inside the store's line; none of
  // them may repeat the store's name.
  EXPECT_EQ(Count(run.err, "shelf/o"), 1u) << run.err;
  // rfind with position 0 can match just at the start, so a result of 0 means the message begins
  // with this text. The reason after the bracket is left unchecked.
  EXPECT_EQ(run.err.rfind("objtool: shelf/o: holds text from line 3 on that this save would "
                          "drop, and its history could not keep a copy (",
                          0),
            0u)
      << run.err;
  // A refused save must leave the old bytes as they were, the unreadable line included.
  EXPECT_EQ(ReadFileOrDie("shelf/o"), "1\n2\nx\n");
}

}  // namespace
