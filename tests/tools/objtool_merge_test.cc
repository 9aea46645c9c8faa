// objtool merge as git's merge driver, in real repositories inside the
// test's folder, and on its own: what it merges, what it refuses, and that
// nothing of either side is lost; objtool git-setup, which sets it up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/tool_fixtures.h"

namespace {

// Every git setting inside the test's folder, objtool on PATH as the
// driver's command names it.
const char* const kGitEnvironment =
    "set -e\n"
    "export HOME=\"$PWD/home\" XDG_CONFIG_HOME=\"$PWD/home/.config\" GIT_CONFIG_NOSYSTEM=1 "
    "GIT_CONFIG_GLOBAL=\"$PWD/home/.gitconfig\" GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t "
    "GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t GIT_EDITOR=true "
    "XDG_STATE_HOME=\"$PWD/home/state\"\n"
    "PATH=\"$(dirname \"$OBJTOOL\"):$PATH\"\n";

ProgramRun Git(const std::string& script, const std::string& folder) {
  return Shell(std::string(kGitEnvironment) + script, folder);
}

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

TEST(ObjtoolMerge, AConflictKeepsOursAndTheirsWhole) {
  const StorePictures base = PalettePictures();
  // the floor's cell (3, 7) changed differently, and a clean change beside it
  const StorePictures main = Changed(base, {{1, 3, 7, 2}});
  const StorePictures side = Changed(base, {{1, 3, 7, 14}, {0, 5, 5, 6}});
  const StorePictures expected = Changed(main, {{0, 5, 5, 6}});
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    ScopedTempDir folder;
    MakeRepository(folder.path(), base, main, side);
    const ProgramRun run = Git(std::string("cd repo && ") + operation.script, folder.path());
    EXPECT_NE(run.exit_code(), 0) << "git saw no conflict: " << run.output;
    EXPECT_NE(run.out.find("objects: floor: 1 cell changed differently on both sides: (3, 7)\n"),
              std::string::npos)
        << run.out;
    // the store is valid, with ours in the conflicting cell
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(expected));
    EXPECT_EQ(Git("cd repo && objtool check objects", folder.path()).exit_code(), 0);
    const ProgramRun status = Git("cd repo && git status --porcelain objects", folder.path());
    EXPECT_EQ(status.out.substr(0, 2), "UU") << status.out;

    // the last line names the entry that gives theirs back
    const std::string hint = "objtool restore ";
    const size_t at = run.out.find(hint);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string entry = run.out.substr(at + hint.size(), run.out.find(' ', at + hint.size()) -
                                                                   at - hint.size());
    const ProgramRun restore = Git("cd repo && objtool restore " + entry, folder.path());
    EXPECT_EQ(restore.exit_code(), 0) << restore.output;
    EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/objects"), StoreText(side));
  }
}

// Standing alone, what a conflict prints: the line naming the cells, ours,
// theirs and the marks side by side, and the entry that gives theirs back,
// counted after the save, which keeps ours too when it changes the file.
TEST(ObjtoolMerge, AConflictIsShownAndNamesTheEntryOfTheirs) {
  const StorePictures base = WorkedExample();  // the wall's (1, 0) is 4
  struct Case {
    const char* name;
    std::vector<CellChange> theirs;
    const char* entry;  // the index of theirs in objtool history
    bool ours_rewritten;
  } cases[] = {
      {"a conflict and a clean change", {{0, 1, 0, 9}, {2, 0, 0, 1}}, "2", true},
      {"a conflict only", {{0, 1, 0, 9}}, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const std::string ours = StoreText(Changed(base, {{0, 1, 0, 12}}));
    WriteFileOrDie("base", StoreText(base));
    WriteFileOrDie("ours", ours);
    WriteFileOrDie("theirs", StoreText(Changed(base, c.theirs)));
    const ToolRun run = RunTool({"merge", "base", "ours", "theirs", "objects"}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    std::string expected =
        "objects: wall: 1 cell changed differently on both sides: (1, 0)\n"
        "ours              theirs            conflicts\n"
        "0C00000000000000  0900000000000000  .x..............\n";
    for (int row = 1; row < kImageRows; ++row) {
      expected += "0000000000000000  0000000000000000  ................\n";
    }
    expected += std::string("objects: the conflicting cells keep ours; objtool restore ") + c.entry +
                " gives theirs back (with --kind K only its picture K)\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(ReadFileOrDie("ours") == ours, !c.ours_rewritten);
    // the entry the line names is theirs
    const ToolRun history = RunTool({"history", "--plain", "objects"}, folder.path());
    const size_t line = history.out.find(std::string("\n  ") + c.entry + "  ");
    ASSERT_NE(line, std::string::npos) << history.out;
    const std::string listed = history.out.substr(line + 1, history.out.find('\n', line + 1) - line);
    EXPECT_NE(listed.find("merge theirs"), std::string::npos) << history.out;
  }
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
       "theirs (theirs): line 13: \"<<<<<<<\" is not a number; the editor stops reading here"},
      {"conflict markers in ours", 1, marked, false,
       "ours (ours): line 13: \"<<<<<<<\" is not a number; the editor stops reading here"},
      {"a truncated base", 0, first(base, 149), false,
       "base (base): the file ends after 149 of the 576 values"},
      {"a truncated theirs, cut mid-line", 2, theirs.substr(0, 300), false,
       "theirs (theirs): the file ends after "},
      {"a missing theirs", 2, "", true, "theirs: theirs: No such file or directory"},
      {"a value outside 0 to 15", 0, StoreText(Changed(PalettePictures(), {{0, 0, 1, 16}})), false,
       "base (base): line 2: value 16 is outside 0 to 15"},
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

// git add/add gives an empty base: every cell both sides set alike merges.
TEST(ObjtoolMerge, AnEmptyBaseIsAnAllBlackStore) {
  ScopedTempDir folder;
  const StorePictures ours = Changed(StorePictures{}, {{0, 1, 1, 4}, {1, 2, 2, 5}});
  const StorePictures theirs = Changed(StorePictures{}, {{0, 1, 1, 4}, {2, 3, 3, 6}});
  WriteFileOrDie("base", "");
  WriteFileOrDie("ours", StoreText(ours));
  WriteFileOrDie("theirs", StoreText(theirs));
  const ToolRun run = RunTool({"merge", "base", "ours", "theirs"}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFileOrDie("ours"), StoreText(Changed(ours, {{2, 3, 3, 6}})));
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

// ---------------------------------------------------------------- git-setup

TEST(ObjtoolGitSetup, PrintsWithoutChangingAnythingAndWritesWhenAsked) {
  ScopedTempDir folder;
  ASSERT_EQ(Git("mkdir -p home && git init -q repo", folder.path()).exit_code(), 0);
  const ProgramRun printed = Git("cd repo && objtool git-setup", folder.path());
  EXPECT_EQ(printed.exit_code(), 0) << printed.err;
  EXPECT_EQ(printed.out,
            "echo 'objects merge=objects diff=objects' >> "
            "\"$(git rev-parse --show-toplevel)/.gitattributes\"\n"
            "git config merge.objects.name 'objedit store, cell by cell'\n"
            "git config merge.objects.driver 'objtool merge %O %A %B %P'\n"
            "git config diff.objects.textconv 'objtool show --plain'\n");
  const std::string settings = "cd repo && git config --get-regexp '^(merge|diff)\\.objects\\.' || true";
  EXPECT_EQ(Git(settings, folder.path()).out, "");
  EXPECT_FALSE(FileExists(folder.path() + "/repo/.gitattributes"));

  // what it prints, run by the shell, is what --write does
  WriteFileOrDie(folder.path() + "/repo/.gitattributes", "*.png binary\n");
  ASSERT_EQ(Git("cd repo && objtool git-setup | sh", folder.path()).exit_code(), 0);
  const std::string by_shell = Git(settings, folder.path()).out;
  const std::string attributes = ReadFileOrDie(folder.path() + "/repo/.gitattributes");
  ASSERT_EQ(Git("rm -rf repo && git init -q repo", folder.path()).exit_code(), 0);
  // without a newline at its end, the line still goes on a line of its own
  WriteFileOrDie(folder.path() + "/repo/.gitattributes", "*.png binary");
  for (int time = 0; time < 2; ++time) {
    // from a folder inside the repository; a second time adds nothing
    const ProgramRun written =
        Git("mkdir -p repo/art && cd repo/art && objtool git-setup --write", folder.path());
    EXPECT_EQ(written.exit_code(), 0) << written.err;
    EXPECT_NE(written.out.find(time == 0 ? ": added objects" : ": has already objects"),
              std::string::npos)
        << written.out;
  }
  EXPECT_EQ(Git(settings, folder.path()).out, by_shell);
  EXPECT_EQ(ReadFileOrDie(folder.path() + "/repo/.gitattributes"), attributes);
  EXPECT_EQ(attributes, "*.png binary\nobjects merge=objects diff=objects\n");
  EXPECT_EQ(Git("cat home/.gitconfig 2>/dev/null || true", folder.path()).out, "")
      << "the global configuration changed";

  const ProgramRun outside = Git("mkdir -p none && cd none && GIT_CEILING_DIRECTORIES=\"$PWD/..\" "
                                 "objtool git-setup --write",
                                 folder.path());
  EXPECT_EQ(outside.exit_code(), 1);
  EXPECT_NE(outside.err.find("objtool: git-setup --write works in a git repository"),
            std::string::npos)
      << outside.err;
  const ProgramRun no_git =
      Git("cd repo && PATH=/nonexistent \"$OBJTOOL\" git-setup --write", folder.path());
  EXPECT_EQ(no_git.exit_code(), 1);
  EXPECT_EQ(no_git.err, "objtool: cannot run git: No such file or directory\n");
}

}  // namespace
