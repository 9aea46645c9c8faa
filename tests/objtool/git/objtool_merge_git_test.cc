// objtool merge as git's merge driver, in real repositories inside the
// test's folder: each way git merges, names the sides and keeps the store
// whole, with and without a work tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objtool/git/git_fixtures.h"
#include "objtool/git/merge_fixtures.h"
#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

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
