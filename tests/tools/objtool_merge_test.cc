// objtool merge as git's merge driver, in real repositories inside the
// test's folder, and on its own: what it merges, what it refuses, and that
// nothing of either side is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_history.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/git_fixtures.h"
#include "tools/tool_fixtures.h"

namespace {

// A store's line (from 1) of the cell in column c, row r of `kind`.
int LineOf(int kind, int column, int row) { return kind * kImageCells + CellIndex(column, row) + 1; }

struct CellChange {
  int kind, column, row, value;
};

StorePictures Changed(StorePictures pictures, const std::vector<CellChange>& changes) {
  for (const CellChange& change : changes) {
    pictures[change.kind][CellIndex(change.column, change.row)] = change.value;
  }
  return pictures;
}

// The objtool restore commands a merge printed, in their order, each to
// the end of its line.
std::vector<std::string> RestoreCommands(const std::string& out) {
  std::vector<std::string> commands;
  const std::string hint = "objtool restore ";
  for (size_t at = out.find(hint); at != std::string::npos; at = out.find(hint, at + 1)) {
    commands.push_back(out.substr(at, out.find('\n', at) - at));
  }
  return commands;
}

// The names of the entries in objtool history's listing whose name ends
// in `ending` ("-merge-theirs", ...), newest first.
std::vector<std::string> EntriesOf(const std::string& listing, const std::string& ending) {
  std::vector<std::string> names;
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    const std::string name = line.substr(line.rfind(' ') + 1);
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      names.push_back(name);
    }
    at = end == std::string::npos ? listing.size() : end + 1;
  }
  return names;
}

// A repository with the driver set up by git-setup --write and the
// branches "main" and "side", each one commit past the base.
void MakeRepository(const std::string& folder, const StorePictures& base, const StorePictures& main,
                    const StorePictures& side) {
  WriteFileOrDie(folder + "/base", StoreText(base));
  WriteFileOrDie(folder + "/main", StoreText(main));
  WriteFileOrDie(folder + "/side", StoreText(side));
  const ProgramRun run = Git(
      "mkdir -p home && git init -q -b main repo && cd repo\n"
      "objtool git-setup --write >/dev/null\n"
      "cp ../base objects && git add . && git commit -q -m base\n"
      "git checkout -q -b side && cp ../side objects && git commit -q -a -m side\n"
      "git checkout -q main && cp ../main objects && git commit -q -a -m main\n",
      folder);
  ASSERT_EQ(run.exit_code(), 0) << run.output;
}

// The three ways git runs the driver, each with main's store as ours and
// side's commit as theirs.
struct Operation {
  const char* name;
  const char* script;
};
const Operation kOperations[] = {
    {"merge", "git merge -q --no-edit side"},
    {"rebase", "git checkout -q side && git rebase -q main"},
    {"cherry-pick", "git cherry-pick side"},
};

TEST(ObjtoolMerge, CleanMergesKeepBothSides) {
  const StorePictures base = PalettePictures();
  struct Case {
    const char* name;
    std::vector<CellChange> main, side;
    bool line_merge_conflicts;  // git's own line merge fails here
  } cases[] = {
      {"different pictures", {{1, 2, 3, 5}}, {{0, 1, 0, 4}, {2, 15, 11, 9}}, false},
      // lines 13 and 14: the wall's column 1, rows 0 and 1
      {"neighbouring cells", {{0, 1, 1, 7}}, {{0, 1, 0, 5}}, true},
      {"the same cell alike", {{2, 4, 4, 9}, {0, 0, 0, 1}}, {{2, 4, 4, 9}, {1, 0, 0, 2}}, false},
  };
  ASSERT_EQ(LineOf(0, 1, 0), 13);
  for (const Case& c : cases) {
    const StorePictures main = Changed(base, c.main);
    const StorePictures side = Changed(base, c.side);
    StorePictures expected = Changed(Changed(base, c.main), c.side);
    for (const Operation& operation : kOperations) {
      SCOPED_TRACE(std::string(c.name) + " through " + operation.name);
      ScopedTempDir folder;
      MakeRepository(folder.path(), base, main, side);
      if (c.line_merge_conflicts) {
        const ProgramRun line_merge =
            Shell("git merge-file -p main base side >/dev/null", folder.path());
        EXPECT_EQ(line_merge.exit_code(), 1) << "git alone merges it";
      }
      const ProgramRun run = Git(std::string("cd repo && ") + operation.script, folder.path());
      EXPECT_EQ(run.exit_code(), 0) << run.output;
      EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(expected));
      const ProgramRun committed = Git("cd repo && git status --porcelain", folder.path());
      EXPECT_EQ(committed.out, "") << "the merge left something uncommitted";
    }
  }
}

// A conflict leaves a valid store with ours in the conflicting cells and
// prints two restores that work from any folder: theirs in the conflicting
// cells with every cleanly merged cell kept, and theirs whole. A rebase's
// lines say that ours is upstream and name the commit being replayed.
TEST(ObjtoolMerge, AConflictKeepsOursAndTheirsWhole) {
  const StorePictures base = PalettePictures();
  // the floor's cell (3, 7) changed differently, and a clean change on each side
  const StorePictures main = Changed(base, {{1, 3, 7, 2}, {2, 1, 1, 9}});
  const StorePictures side = Changed(base, {{1, 3, 7, 14}, {0, 5, 5, 6}});
  const StorePictures expected = Changed(main, {{0, 5, 5, 6}});
  const StorePictures theirs_in_conflicts = Changed(expected, {{1, 3, 7, 14}});
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    ScopedTempDir folder;
    MakeRepository(folder.path(), base, main, side);
    const ProgramRun run = Git(std::string("cd repo && ") + operation.script, folder.path());
    EXPECT_NE(run.exit_code(), 0) << "git saw no conflict: " << run.output;
    EXPECT_NE(run.err.find("objects: floor: 1 cell changed differently on both sides: (3, 7)\n"),
              std::string::npos)
        << run.err;
    // the store is valid, with ours in the conflicting cell
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(expected));
    EXPECT_EQ(Git("cd repo && objtool check objects", folder.path()).exit_code(), 0);
    const ProgramRun status = Git("cd repo && git status --porcelain objects", folder.path());
    EXPECT_EQ(status.out.substr(0, 2), "UU") << status.out;

    if (std::string(operation.name) == "rebase") {
      const std::string onto = Git("cd repo && git rev-parse main", folder.path()).out.substr(0, 7);
      const std::string replayed = Git("cd repo && git rev-parse side", folder.path()).out.substr(0, 7);
      EXPECT_NE(run.err.find("objects: rebasing side onto " + onto + ": ours is upstream (" + onto +
                             " and the commits replayed so far), theirs the commit being replayed, " +
                             replayed + " side\n"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("objects: the conflicting cells keep upstream's colour, and git add "
                             "keeps them so"),
                std::string::npos)
          << run.err;
    } else if (std::string(operation.name) == "merge") {
      EXPECT_NE(run.err.find("objects: the conflicting cells keep ours (HEAD), and git add keeps "
                             "them so; to take theirs (side) instead:\n"),
                std::string::npos)
          << run.err;
    } else {
      EXPECT_NE(run.err.find("objects: ours is HEAD, theirs the commit being picked (side)\n"),
                std::string::npos)
          << run.err;
    }

    // both restores, typed in a folder below the repository's top
    const std::vector<std::string> restores = RestoreCommands(run.err);
    ASSERT_EQ(restores.size(), 2u) << run.err;
    const std::pair<std::string, StorePictures> ways_back[] = {
        {restores[0], theirs_in_conflicts}, {restores[1], side}};
    for (const auto& [command, pictures] : ways_back) {
      const ProgramRun restore = Git("mkdir -p repo/art && cd repo/art && " + command, folder.path());
      EXPECT_EQ(restore.exit_code(), 0) << command << ": " << restore.output;
      EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(pictures)) << command;
    }
  }
}

// Standing alone, what a conflict prints: the line naming the cells, ours,
// theirs and the marks side by side, and the entries that give theirs back
// in the conflicting cells and whole, by their names and the store's
// absolute path. Where theirs differs from the merge in the conflicting
// cells only, both are one entry.
TEST(ObjtoolMerge, AConflictIsShownAndNamesTheEntriesOfTheirs) {
  const StorePictures base = WorkedExample();  // the wall's (1, 0) is 4
  struct Case {
    const char* name;
    std::vector<CellChange> ours, theirs;
    bool ours_rewritten, one_entry;
  } cases[] = {
      {"a conflict and a clean change on each side", {{0, 1, 0, 12}, {1, 0, 0, 3}},
       {{0, 1, 0, 9}, {2, 0, 0, 1}}, true, false},
      // the merge with theirs in the conflicting cell is theirs
      {"a conflict only", {{0, 1, 0, 12}}, {{0, 1, 0, 9}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const StorePictures ours_pictures = Changed(base, c.ours);
    const std::string ours = StoreText(ours_pictures);
    const StorePictures theirs = Changed(base, c.theirs);
    WriteFileOrDie("base", StoreText(base));
    WriteFileOrDie("ours", ours);
    WriteFileOrDie("theirs", StoreText(theirs));
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "") << "standard output is git's alone";
    EXPECT_EQ(ReadFileOrDie("ours") == ours, !c.ours_rewritten);

    const ToolRun history = RunTool({"history", "--plain", "objects"}, folder.path());
    const std::vector<std::string> whole = EntriesOf(history.out, "-merge-theirs");
    const std::vector<std::string> in_conflicts = EntriesOf(history.out, "-merge-theirs-in-conflicts");
    ASSERT_EQ(whole.size(), 1u) << history.out;
    ASSERT_EQ(in_conflicts.size(), c.one_entry ? 0u : 1u) << history.out;
    const std::string in_conflicts_entry = c.one_entry ? whole[0] : in_conflicts[0];
    char* real = realpath(folder.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string store = std::string(real) + "/objects";
    free(real);
    std::string expected =
        "objects: wall: 1 cell changed differently on both sides: (1, 0)\n"
        "ours              theirs            conflicts\n"
        "0C00000000000000  0900000000000000  .x..............\n";
    for (int row = 1; row < kImageRows; ++row) {
      expected += "0000000000000000  0000000000000000  ................\n";
    }
    expected +=
        "objects: the conflicting cells keep ours, and git add keeps them so; to take theirs "
        "instead:\n"
        "objects: theirs in the conflicting cells, every cell merged cleanly kept: objtool restore " +
        EntryStamp(in_conflicts_entry) + " " + store +
        "\n"
        "objects: theirs whole (with --kind K only its picture K): objtool restore " +
        EntryStamp(whole[0]) + " " + store + "\n";
    EXPECT_EQ(run.err, expected);
  }
}

// git names the sides of the driver by its own command: each gets the
// line that says which side is which, and the two restores.
TEST(ObjtoolMerge, SidesAreNamedAsGitRunsTheDriver) {
  const StorePictures base = PalettePictures();
  // the floor's cell (3, 7): 2 on main, 14 on side, 9 in a work tree's change
  const StorePictures main = Changed(base, {{1, 3, 7, 2}});
  const StorePictures side = Changed(base, {{1, 3, 7, 14}});
  const StorePictures local = Changed(base, {{1, 3, 7, 9}});
  struct Case {
    const char* name;
    const char* script;
    std::string sides;  // "" for none
  } cases[] = {
      {"revert", "cp ../side objects && git commit -q -a -m again && git revert --no-edit HEAD~1",
       "objects: ours is HEAD, theirs the parent of the commit being reverted (HEAD~1), so that "
       "theirs takes its change back\n"},
      {"stash pop", "cp ../local objects && git stash -q && git checkout -q side && git stash pop",
       "objects: ours is HEAD, theirs the stash being applied\n"},
      {"checkout -m BRANCH",
       "git checkout -q main~1 && cp ../local objects && git checkout -m side",
       "objects: git checkout -m: ours is side, the branch being checked out, theirs the store as "
       "the work tree held it\n"},
      {"checkout -m PATH",
       "(git merge -q side >/dev/null 2>&1 || true) && git checkout -m objects",
       "objects: git checkout -m redoes the merge under way: ours is HEAD, theirs its other side\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    MakeRepository(folder.path(), base, main, side);
    WriteFileOrDie(folder.path() + "/local", StoreText(local));
    const ProgramRun run = Git(std::string("cd repo && ") + c.script, folder.path());
    EXPECT_NE(run.err.find("objects: floor: 1 cell changed differently on both sides: (3, 7)\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.err.find(c.sides), std::string::npos) << run.err;
    EXPECT_EQ(RestoreCommands(run.err).size(), 2u) << run.err;
    EXPECT_EQ(run.out.find("objtool"), std::string::npos) << "the report is on standard output";
  }
}

// A store committed empty (Open Object on a missing store leaves one) is
// the all-black base the editor reads: two sides that paint different
// pictures over it merge cleanly and exactly, whichever way git merges.
TEST(ObjtoolMerge, AnEmptyCommittedBaseMergesCleanly) {
  const StorePictures main = Changed(StorePictures{}, {{0, 1, 0, 4}, {0, 1, 1, 12}});
  const StorePictures side = Changed(StorePictures{}, {{1, 1, 0, 9}, {2, 15, 11, 3}});
  const StorePictures expected = Changed(main, {{1, 1, 0, 9}, {2, 15, 11, 3}});
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    ScopedTempDir folder;
    WriteFileOrDie(folder.path() + "/main", StoreText(main));
    WriteFileOrDie(folder.path() + "/side", StoreText(side));
    const ProgramRun made = Git(
        "mkdir -p home && git init -q -b main repo && cd repo\n"
        "objtool git-setup --write >/dev/null\n"
        ": >objects && git add . && git commit -q -m empty\n"
        "git checkout -q -b side && cp ../side objects && git commit -q -a -m side\n"
        "git checkout -q main && cp ../main objects && git commit -q -a -m main\n",
        folder.path());
    ASSERT_EQ(made.exit_code(), 0) << made.output;
    const ProgramRun run = Git(std::string("cd repo && ") + operation.script, folder.path());
    EXPECT_EQ(run.exit_code(), 0) << run.output;
    EXPECT_NE(run.err.find("objtool: note: objects: base is empty, taken as all black\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(expected));
  }
}

// Merges made without a work tree, as forges make them: git merge-tree
// --write-tree in a clone and in a bare repository. Standard output is
// git's own (the tree first), the work tree is never touched, and no line
// names a store to restore into: theirs is in the history's files, named.
TEST(ObjtoolMerge, MergesWithoutAWorkTree) {
  const StorePictures base = PalettePictures();
  const StorePictures main = Changed(base, {{1, 3, 7, 2}, {2, 1, 1, 9}});
  const StorePictures side = Changed(base, {{1, 3, 7, 14}, {0, 5, 5, 6}});
  ScopedTempDir folder;
  MakeRepository(folder.path(), base, main, side);
  // a bare repository has no work tree for .gitattributes: the settings alone
  ASSERT_EQ(Git("git clone -q --bare repo bare.git && cd bare.git && "
                "objtool git-setup | sed -n 's/^  git config/git config/p' | sh && "
                "cp ../repo/.gitattributes info/attributes",
                folder.path())
                .exit_code(),
            0);
  for (const char* where : {"repo", "bare.git"}) {
    SCOPED_TRACE(where);
    const ProgramRun run =
        Git(std::string("cd ") + where + " && git merge-tree --write-tree main side", folder.path());
    EXPECT_EQ(run.exit_code(), 1) << run.output;
    const std::string tree = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(Git(std::string("cd ") + where + " && git cat-file -t " + tree, folder.path()).out, "tree\n");
    // the merged tree's store: ours in the conflicting cell, both clean changes
    EXPECT_EQ(Git(std::string("cd ") + where + " && git cat-file -p " + tree + ":objects", folder.path()).out,
              StoreText(Changed(main, {{0, 5, 5, 6}})));
    EXPECT_EQ(run.out.find("objtool"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("objects: floor: 1 cell changed differently on both sides: (3, 7)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("objects: merged without a work tree (git merge-tree): the conflicting "
                           "cells keep ours (main) in the merged tree; theirs (side) is kept in "
                           "objedit's history on this machine"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("objtool restore"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("bare.git/objects"), std::string::npos) << run.err;
    // the two files it names: theirs in the conflicting cell, theirs whole
    const std::string prefixes[] = {"every cell merged cleanly kept: ", "theirs (side) whole: "};
    const StorePictures kept[] = {Changed(main, {{0, 5, 5, 6}, {1, 3, 7, 14}}), side};
    for (int entry = 0; entry < 2; ++entry) {
      const size_t at = run.err.find(prefixes[entry]);
      ASSERT_NE(at, std::string::npos) << run.err;
      const size_t start = at + prefixes[entry].size();
      const std::string file = run.err.substr(start, run.err.find('\n', start) - start);
      const std::string history = folder.path() + "/home/state/objedit/history/";
      EXPECT_EQ(file.compare(0, history.size(), history), 0) << file;
      EXPECT_EQ(ReadFileOrDie(file), StoreText(kept[entry])) << file;
    }
  }
  EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(main)) << "the work tree changed";
}

// A merge whose result cannot be written (a full disk; here the file-size
// limit, one byte below the merge's size) leaves ours as it was, says so
// with the store's name, and gives the restores of what it kept.
TEST(ObjtoolMerge, AFailedWriteSaysWhatItLeft) {
  ScopedTempDir folder;
  // ours 400 cells of 15 (1552 bytes, within the limit, so that the save
  // keeps it first), theirs 1 in those cells and a clean 12: the merge has
  // 1553 bytes, one over
  std::vector<CellChange> fifteen, one;
  for (int cell = 0; cell < 400; ++cell) {
    fifteen.push_back({cell / kImageCells, cell % kImageCells / kImageRows, cell % kImageRows, 15});
    one.push_back({cell / kImageCells, cell % kImageCells / kImageRows, cell % kImageRows, 1});
  }
  one.push_back({2, 15, 11, 12});
  const std::string ours = StoreText(Changed(StorePictures{}, fifteen));
  const StorePictures theirs = Changed(StorePictures{}, one);
  ASSERT_EQ(ours.size(), 1552u);
  ASSERT_EQ(StoreText(Changed(Changed(StorePictures{}, fifteen), {{2, 15, 11, 12}})).size(), 1553u);
  WriteFileOrDie("base", StoreText(StorePictures{}));
  WriteFileOrDie("ours", ours);
  WriteFileOrDie("theirs", StoreText(theirs));
  const ProgramRun run =
      Shell("prlimit --fsize=1552 \"$OBJTOOL\" merge base ours theirs objects", folder.path());
  EXPECT_EQ(run.exit_code(), 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFileOrDie("ours"), ours);
  const std::string not_merged =
      "objtool: objects: not merged, ours left as it was: the merge could not be written: File too "
      "large (over the file size limit)\n";
  EXPECT_EQ(run.err.substr(0, not_merged.size()), not_merged);
  EXPECT_EQ(run.err.find(".objtool"), std::string::npos) << "a temporary file named: " << run.err;
  const std::vector<std::string> restores = RestoreCommands(run.err);
  ASSERT_EQ(restores.size(), 2u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
  // theirs whole, as typed (its merge in the conflicting cells is theirs)
  EXPECT_EQ(Shell("\"$OBJTOOL\"" + restores[1].substr(7), folder.path()).exit_code(), 0);
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(theirs));
}

// Standing alone: a side that the editor would not read whole is refused
// and ours is left byte for byte.
TEST(ObjtoolMerge, RefusedSidesLeaveOursAlone) {
  ScopedTempDir folder;
  const std::string base = StoreText(PalettePictures());
  const std::string ours = StoreText(Changed(PalettePictures(), {{0, 0, 0, 3}}));
  const std::string theirs = StoreText(Changed(PalettePictures(), {{0, 0, 1, 3}}));
  // the first `lines` lines of a text
  const auto first = [](const std::string& text, int lines) {
    size_t end = 0;
    for (int line = 0; line < lines; ++line) end = text.find('\n', end) + 1;
    return text.substr(0, end);
  };
  // a line merge's conflict markers from line 13 on
  const std::string marked = first(theirs, 12) + "<<<<<<< HEAD\n5\n=======\n" +
                             theirs.substr(first(theirs, 12).size());
  struct Case {
    const char* name;
    int side;  // 0 base, 1 ours, 2 theirs
    std::string content;
    bool missing;
    std::string why;
  } cases[] = {
      {"conflict markers in theirs", 2, marked, false,
       "theirs: line 13: \"<<<<<<<\" is not a number; the editor stops reading here"},
      {"conflict markers in ours", 1, marked, false,
       "ours: line 13: \"<<<<<<<\" is not a number; the editor stops reading here"},
      {"a truncated theirs, cut mid-line", 2, theirs.substr(0, 300), false,
       "theirs: the file ends after "},
      {"a missing theirs", 2, "", true, "theirs: No such file or directory"},
      {"a value outside 0 to 15", 2, StoreText(Changed(PalettePictures(), {{0, 0, 1, 16}})), false,
       "theirs: line 2: value 16 is outside 0 to 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string files[] = {base, ours, theirs};
    files[c.side] = c.content;
    const char* names[] = {"base", "ours", "theirs"};
    for (int side = 0; side < 3; ++side) {
      std::remove(names[side]);
      if (!(c.missing && side == c.side)) WriteFileOrDie(names[side], files[side]);
    }
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    const std::string line = "objtool: objects: not merged, ours left as it was: " + c.why;
    EXPECT_EQ(run.err.substr(0, line.size()), line);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadFileOrDie("ours"), files[1]);
  }
  // without PATH the files are the user's own, and named
  WriteFileOrDie("theirs", marked);
  const ToolRun unnamed = RunTool({"merge", "base", "ours", "theirs"}, folder.path());
  EXPECT_EQ(unnamed.exit_code, 2);
  EXPECT_EQ(unnamed.err.substr(0, unnamed.err.find(": line")),
            "objtool: ours: not merged, ours left as it was: theirs (theirs)");
  EXPECT_FALSE(FileExists(folder.state() + "/objedit")) << "a refused merge kept something";
}

// A side the editor reads whole but does not write that way is merged as
// the editor reads it, with a note, and the result is the editor's text.
TEST(ObjtoolMerge, SidesReadAsTheEditorReadsThem) {
  ScopedTempDir folder;
  const StorePictures base = PalettePictures();
  const StorePictures ours = Changed(base, {{0, 0, 0, 3}});
  const StorePictures theirs = Changed(base, {{2, 0, 0, 3}});
  std::string spaced = StoreText(theirs);
  spaced.replace(spaced.find('\n'), 1, " ");  // two values on line 1
  struct Case {
    const char* name;
    std::string theirs;
    std::string note;
  } cases[] = {
      {"text after the 576th value", StoreText(theirs) + "junk\n",
       "line 577: more lines after the 576th value; the editor never reads them and the next save "
       "drops them"},
      {"two values on a line", spaced, "line 1: 2 numbers on one line; the editor writes one per line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileOrDie("base", StoreText(base));
    WriteFileOrDie("ours", StoreText(ours));
    WriteFileOrDie("theirs", c.theirs);
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs"}, folder.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "objtool: note: ours: theirs (theirs): " + c.note +
                           "; merged as the editor reads it\n");
    EXPECT_EQ(ReadFileOrDie("ours"), StoreText(Changed(ours, {{2, 0, 0, 3}})));
  }
}

// Standing alone, with no base at all: every cell that differs is a
// conflict, ours is kept byte for byte and theirs goes into the history;
// equal sides merge. A base's values never reach the result, so one
// outside 0 to 15 is taken.
TEST(ObjtoolMerge, NoBaseMakesEveryDifferenceAConflict) {
  const StorePictures ours = Changed(StorePictures{}, {{0, 1, 1, 4}, {1, 2, 2, 5}});
  const StorePictures theirs = Changed(StorePictures{}, {{0, 1, 1, 4}, {2, 3, 3, 6}});
  // a base's cells are changes on both sides where no side holds them
  const std::string outside =
      StoreText(Changed(StorePictures{}, {{0, 1, 1, -1}, {1, 2, 2, 16}, {2, 3, 3, 16}}));
  struct Case {
    const char* name;
    const char* base;  // nullptr: missing
    StorePictures theirs;
    int exit_code;
    std::string err_start;
  } cases[] = {
      {"a missing base", nullptr, theirs, 1,
       "objects: floor: 1 cell changed differently on both sides: (2, 2)\n"},
      {"a missing base, equal sides", nullptr, ours, 0, ""},
      {"a base outside the palette", outside.c_str(), theirs, 1,
       "objects: floor: 1 cell changed differently on both sides: (2, 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    if (c.base) WriteFileOrDie("base", c.base);
    WriteFileOrDie("ours", StoreText(ours));
    WriteFileOrDie("theirs", StoreText(c.theirs));
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
    EXPECT_EQ(ReadFileOrDie("ours"), StoreText(ours));
    if (c.exit_code == 0) continue;
    EXPECT_NE(run.err.find("player: 1 cell changed differently on both sides: (3, 3)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("wall:"), std::string::npos) << "a cell set alike conflicts";
    EXPECT_EQ(run.err.find("objects: no common base: every cell that differs between the sides "
                           "conflicts\n") != std::string::npos,
              c.base == nullptr)
        << run.err;
    const std::vector<std::string> restores = RestoreCommands(run.err);
    ASSERT_EQ(restores.size(), 2u) << run.err;
    // as typed, the objtool under test in the place of the one on PATH
    EXPECT_EQ(Shell("\"$OBJTOOL\"" + restores[1].substr(7), folder.path()).exit_code(), 0);
    EXPECT_EQ(ReadFileOrDie("objects"), StoreText(c.theirs));
  }
}

// A base is read as the editor reads it: an empty one (the store Open
// Object leaves, which teams commit) is all black, a short one black where
// its values are missing, one with text that is not a number black from
// there on; two sides that paint different cells then merge cleanly, with
// a note naming what the base is.
TEST(ObjtoolMerge, ABaseIsReadAsTheEditorReadsIt) {
  const StorePictures wall = Changed(StorePictures{}, {{0, 1, 1, 4}, {0, 2, 0, 12}});
  const StorePictures ours = Changed(wall, {{1, 2, 2, 5}});
  const StorePictures theirs = Changed(wall, {{2, 3, 3, 6}, {0, 2, 0, 0}});
  const std::string walled = StoreText(wall);
  // the first `lines` lines of the wall's store
  const auto first = [&walled](int lines) {
    size_t end = 0;
    for (int line = 0; line < lines; ++line) end = walled.find('\n', end) + 1;
    return walled.substr(0, end);
  };
  // the merge where the base holds the wall's cell (2, 0) as 12: theirs
  // painted it black; where the base is black there, ours keeps its 12
  const StorePictures black_taken = Changed(ours, {{2, 3, 3, 6}, {0, 2, 0, 0}});
  const StorePictures twelve_kept = Changed(ours, {{2, 3, 3, 6}});
  struct Case {
    const char* name;
    std::string base;
    std::string note;
    StorePictures merged;
  } cases[] = {
      {"an empty base", "", "objtool: note: objects: base is empty, taken as all black\n",
       twelve_kept},
      // the 14th value is the wall's (1, 1)
      {"a short base", first(14),
       "objtool: note: objects: base: the file ends after 14 of the 576 values; merged as the "
       "editor reads it\n",
       twelve_kept},
      {"a base with a conflict marker", first(100) + "<<<<<<< HEAD\n" + walled.substr(first(100).size()),
       "objtool: note: objects: base: line 101: \"<<<<<<<\" is not a number; the editor stops "
       "reading here; merged as the editor reads it\n",
       black_taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    WriteFileOrDie("base", c.base);
    WriteFileOrDie("ours", StoreText(ours));
    WriteFileOrDie("theirs", StoreText(theirs));
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.note);
    EXPECT_EQ(ReadFileOrDie("ours"), StoreText(c.merged));
  }
}

// Standing alone, the merge of two merge bases into a criss-cross merge's
// virtual base: a cell they do not settle alike is -1, also when an
// earlier virtual base left it so, and nothing is printed or kept.
TEST(ObjtoolMerge, VirtualBaseMarksUnsettledCells) {
  struct Case {
    const char* name;
    int base, ours, theirs;  // the wall's cell (0, 0); base -2: an empty BASE
    int expected;
  } cases[] = {
      {"changed on one side", 3, 3, 5, 5},
      {"changed alike", 3, 7, 7, 7},
      {"changed differently", 3, 7, 9, -1},
      {"unsettled on one side, unchanged on the other", 3, -1, 3, -1},
      {"unsettled on both sides", 3, -1, -1, -1},
      {"unsettled in the base, alike on both sides", -1, 4, 4, 4},
      {"unsettled in the base, different on the sides", -1, 4, 6, -1},
      {"no base, different on the sides", -2, 4, 6, -1},
      {"no base, alike on the sides", -2, 4, 4, 4},
  };
  const StorePictures others = PalettePictures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    WriteFileOrDie("base", c.base == -2 ? "" : StoreText(Changed(others, {{0, 0, 0, c.base}})));
    WriteFileOrDie("ours", StoreText(Changed(others, {{0, 0, 0, c.ours}})));
    WriteFileOrDie("theirs", StoreText(Changed(others, {{0, 0, 0, c.theirs}})));
    const ToolRun run =
        RunTool({"merge", "--virtual-base", "--", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFileOrDie("ours"), StoreText(Changed(others, {{0, 0, 0, c.expected}})));
    EXPECT_FALSE(FileExists(folder.state() + "/objedit")) << "a merge of merge bases kept something";
  }
}

// Histories in real repositories whose last merge git's text merge
// would report as a conflict exactly where the driver must.
TEST(ObjtoolMerge, CrissCrossAndAddAddHistories) {
  const StorePictures base = PalettePictures();
  const CellChange one{0, 2, 2, 1}, two{0, 2, 2, 2}, elsewhere{2, 7, 7, 5};
  struct Case {
    const char* name;
    // each side's commit, then what each side settled when it merged the
    // other's first commit; the last merge merges b's into a's
    std::vector<CellChange> a, b, a_settled, b_settled;
    bool add_add;  // the two sides add the store, with no base
    bool conflict;
  } cases[] = {
      {"criss-cross, each side settling the cell its own way", {one}, {two}, {one}, {two}, false,
       true},
      {"criss-cross, the sides settling it alike", {one}, {two}, {one}, {one, elsewhere}, false,
       false},
      {"add/add with different pictures", {one}, {two, elsewhere}, {}, {}, true, true},
      {"add/add with equal pictures", {one}, {one}, {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const StorePictures a = Changed(base, c.a), b = Changed(base, c.b);
    const StorePictures a_settled = Changed(base, c.a_settled);
    const StorePictures b_settled = Changed(base, c.b_settled);
    WriteFileOrDie("base", StoreText(base));
    WriteFileOrDie("a", StoreText(a));
    WriteFileOrDie("b", StoreText(b));
    WriteFileOrDie("a1", StoreText(a_settled));
    WriteFileOrDie("b1", StoreText(b_settled));
    std::string script =
        "mkdir -p home && git init -q -b main repo && cd repo\n"
        "objtool git-setup --write >/dev/null\n";
    if (c.add_add) {
      script +=
          "git add .gitattributes && git commit -q -m start\n"
          "git checkout -q -b b && cp ../b objects && git add objects && git commit -q -m b\n"
          "git checkout -q main && cp ../a objects && git add objects && git commit -q -m a\n";
    } else {
      // each side merges the other's first commit and settles the cell
      script +=
          "cp ../base objects && git add . && git commit -q -m base\n"
          "git checkout -q -b b && cp ../b objects && git commit -q -a -m b && git tag B\n"
          "git checkout -q main && cp ../a objects && git commit -q -a -m a && git tag A\n"
          "git merge -q --no-commit --no-ff B >/dev/null 2>&1 || true\n"
          "cp ../a1 objects && git add objects && git commit -q -m a1\n"
          "git checkout -q b && (git merge -q --no-commit --no-ff A >/dev/null 2>&1 || true)\n"
          "cp ../b1 objects && git add objects && git commit -q -m b1 && git checkout -q main\n"
          "test \"$(git merge-base --all main b | wc -l)\" = 2\n";
    }
    ASSERT_EQ(Git(script, folder.path()).exit_code(), 0);
    const ProgramRun run = Git("cd repo && git merge --no-edit b", folder.path());
    const StorePictures& ours = c.add_add ? a : a_settled;
    const StorePictures& theirs = c.add_add ? b : b_settled;
    if (!c.conflict) {
      EXPECT_EQ(run.exit_code(), 0) << run.output;
      // both clean cases end with theirs: the settled cell alike and theirs' change beside it
      EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(theirs));
      continue;
    }
    EXPECT_NE(run.exit_code(), 0) << "git saw no conflict: " << run.output;
    EXPECT_NE(run.err.find("objects: wall: 1 cell changed differently on both sides: (2, 2)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(ours));
    // git's empty base of an add/add is no store, unlike one committed empty
    EXPECT_EQ(run.err.find("objects: no common base (both sides added the store): every cell that "
                           "differs between the sides conflicts\n") != std::string::npos,
              c.add_add)
        << run.err;
    // theirs whole is the branch merged, never a merge base
    const std::vector<std::string> restores = RestoreCommands(run.err);
    ASSERT_EQ(restores.size(), 2u) << run.err;
    EXPECT_EQ(Git("cd repo && " + restores[1], folder.path()).exit_code(), 0);
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(theirs));
  }
}

// A store in a folder whose name begins with a dash reaches the driver as
// a file name, not an option.
TEST(ObjtoolMerge, AStoreUnderADashFolder) {
  ScopedTempDir folder;
  const StorePictures base = PalettePictures();
  const StorePictures main = Changed(base, {{0, 1, 1, 7}});
  const StorePictures side = Changed(base, {{0, 1, 0, 5}});
  WriteFileOrDie("base", StoreText(base));
  WriteFileOrDie("main", StoreText(main));
  WriteFileOrDie("side", StoreText(side));
  const ProgramRun run = Git(
      "mkdir -p home && git init -q -b main repo && cd repo && mkdir -- -old\n"
      "objtool git-setup --write >/dev/null\n"
      "cp ../base ./-old/objects && git add . && git commit -q -m base\n"
      "git checkout -q -b side && cp ../side ./-old/objects && git commit -q -a -m side\n"
      "git checkout -q main && cp ../main ./-old/objects && git commit -q -a -m main\n"
      "git merge -q --no-edit side\n",
      folder.path());
  EXPECT_EQ(run.exit_code(), 0) << run.output;
  EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/-old/objects"),
            StoreText(Changed(main, {{0, 1, 0, 5}})));
}

TEST(ObjtoolMerge, UsageErrors) {
  ScopedTempDir folder;
  const std::vector<std::vector<std::string>> cases = {
      {"merge", "base", "ours"},
      {"merge", "a", "b", "c", "d", "e"},
      {"merge", "a", "-", "c"},
      {"merge", "a", "b", "c", "--color=sometimes"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ToolRun run = RunTool(args, folder.path());
    EXPECT_EQ(run.exit_code, 2) << args.size();
    EXPECT_NE(run.err.find("see objtool merge --help"), std::string::npos) << run.err;
  }
}

// objtool diff as git difftool's command, between two commits.
TEST(ObjtoolMerge, DiffAsGitDifftool) {
  ScopedTempDir folder;
  const StorePictures base = PalettePictures();
  MakeRepository(folder.path(), base, Changed(base, {{1, 2, 3, 5}}),
                 Changed(base, {{1, 2, 3, 5}, {2, 0, 0, 3}, {2, 0, 1, 4}}));
  const ProgramRun run = Git(
      "cd repo && git difftool -y --extcmd 'objtool diff --plain' main side -- "
      "objects",
      folder.path());
  EXPECT_EQ(run.exit_code(), 0) << run.output;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "player: 2 of 192 cells changed") << run.out;
  EXPECT_EQ(run.out.find("floor"), std::string::npos) << run.out;
}

}  // namespace
