// objtool diff: the pictures that differ, side by side with the changed
// cells marked, exiting as diff(1) does; "-" for either store, and colour
// only on a terminal or when asked.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "objtool/git/git_fixtures.h"
#include "objtool/objtool_lines.h"
#include "objtool/tool_fixtures.h"
#include "pictures/picture_text.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Every cell of every picture one colour further on.
StorePictures EveryCellChanged(StorePictures pictures) {
  for (ObjectImage& image : pictures) {
    // The remainder keeps the result a valid colour: with colours 0 to 15, a 15 becomes 0. One
    // step can never land on the old value, so all 192 cells of each picture count as changed.
    for (int32_t& cell : image) cell = (cell + 1) % kPaletteColours;
  }
  return pictures;
}

// The lines of `text` that begin with a picture's name.
std::vector<std::string> Headers(const std::string& text) {
  std::vector<std::string> headers;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // On a last line without a newline `end` is npos; substr clamps the oversized length to the
    // rest of the text, and the step below then ends the loop.
    const std::string line = text.substr(start, end - start);
    for (const char* kind : kKindNames) {
      // The colon is part of the compared prefix, so a line that merely starts with a kind's name
      // is not taken. A line shorter than the prefix compares unequal.
      if (line.compare(0, std::string(kind).size() + 1, std::string(kind) + ":") == 0)
        headers.push_back(line);
    }
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return headers;
}

// Runs the tool on one fixed old store against three new ones and compares only the header lines,
// so the layout of the panels is left to the next test.
TEST(ObjtoolDiff, ThePicturesThatDiffer) {
  ScopedTempDir folder;
  const StorePictures old_pictures = PalettePictures();
  StorePictures one_cell = old_pictures;
  // Picture 2 is the player, and (15, 11) is the last cell of 16 columns by 12 rows, so a
  // comparison that stops early would miss it.
  one_cell[2][CellIndex(15, 11)] = (one_cell[2][CellIndex(15, 11)] + 1) % kPaletteColours;
  struct Case {
    const char* name;
    StorePictures next;
    int exit_code;
    std::vector<std::string> headers;
  } cases[] = {
      {"equal stores", old_pictures, 0, {}},
      {"one cell", one_cell, 1, {"player: 1 of 192 cells changed"}},
      {"every cell",
       EveryCellChanged(old_pictures),
       1,
       {"wall: 192 of 192 cells changed", "floor: 192 of 192 cells changed",
        "player: 192 of 192 cells changed"}},
  };
  WriteFileOrDie("old", StoreText(old_pictures));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileOrDie("new", StoreText(c.next));
    const ToolRun run = RunTool({"diff", "old", "new"}, folder.path());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, "");
    // Comparing whole vectors also checks the order (wall, floor, player) and that a picture
    // without changes gets no header.
    EXPECT_EQ(Headers(run.out), c.headers) << run.out;
  }
}

// The one changed cell: both versions and the mark, row by row.
TEST(ObjtoolDiff, TheChangedCellIsMarked) {
  ScopedTempDir folder;
  const StorePictures old_pictures = WorkedExample();  // the wall's (1, 0) is 4
  StorePictures next = old_pictures;
  // Each cell prints as one hex digit, so 4 becoming 12 turns the second digit of row 0 from 4 to
  // C and puts the x in the second place of the third column.
  next[0][CellIndex(1, 0)] = 12;
  WriteFileOrDie("old", StoreText(old_pictures));
  WriteFileOrDie("new", StoreText(next));
  const ToolRun run = RunTool({"diff", "old", "new"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  std::string expected =
      "wall: 1 of 192 cells changed\n"
      "old               new               changed\n"
      "0400000000000000  0C00000000000000  .x..............\n";
  // Row 0 is written out above, so the loop starts at 1. The exact comparison after it also proves
  // that nothing is printed for the equal floor and player.
  for (int row = 1; row < kImageRows; ++row) {
    expected += "0000000000000000  0000000000000000  ................\n";
  }
  EXPECT_EQ(run.out, expected);
}

// The run on two named files sets the expected output; a store piped in on either side must give
// the same bytes and exit code.
TEST(ObjtoolDiff, StandardInputForEitherStore) {
  ScopedTempDir folder;
  StorePictures next = PalettePictures();
  next[1][CellIndex(2, 2)] = (next[1][CellIndex(2, 2)] + 3) % kPaletteColours;
  WriteFileOrDie("old", StoreText(PalettePictures()));
  WriteFileOrDie("new", StoreText(next));
  const ProgramRun files = Shell("\"$OBJTOOL\" diff old new", folder.path());
  EXPECT_EQ(files.exit_code(), 1);
  for (const char* script : {"cat old | \"$OBJTOOL\" diff - new", "cat new | \"$OBJTOOL\" diff old -"}) {
    SCOPED_TRACE(script);
    const ProgramRun run = Shell(script, folder.path());
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(run.out, files.out);
    EXPECT_EQ(run.err, "");
  }
  // One stream cannot supply two stores, so this is a usage error with exit code 2, kept apart
  // from the 1 that means the stores differ.
  const ToolRun both = RunTool({"diff", "-", "-"}, folder.path());
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_EQ(both.err, "objtool: diff: only one of OLD and NEW can be standard input; see objtool "
                      "diff --help\n");
}

TEST(ObjtoolDiff, TroubleIsTwo) {
  ScopedTempDir folder;
  WriteFileOrDie("old", StoreText(PalettePictures()));
  // "none" is never written, so opening it fails with ENOENT.
  const ToolRun missing = RunTool({"diff", "old", "none"}, folder.path());
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err,
            objtool::StoreFailureLine("diff", MakeFailure(Step::kOpen, "none", ENOENT)));
  EXPECT_EQ(RunTool({"diff", "old"}, folder.path()).exit_code, 2);
  // a store read only in part is compared as show reads it, with show's note
  WriteFileOrDie("short", StoreText(PalettePictures()).substr(0, 6));
  // Six characters hold at most three values, as each takes a digit and a newline. The cut store
  // still counts as a difference (1), not as trouble (2), and the note goes to standard error.
  const ToolRun short_store = RunTool({"diff", "old", "short"}, folder.path());
  EXPECT_EQ(short_store.exit_code, 1);
  EXPECT_NE(short_store.err.find("objtool: note: only "), std::string::npos) << short_store.err;
}

// Colour only on a terminal, or through a pipe when asked for.
TEST(ObjtoolDiff, ColourOnlyOnATerminalOrWhenAsked) {
  ScopedTempDir folder;
  StorePictures next = PalettePictures();
  next[0][0] = (next[0][0] + 1) % kPaletteColours;
  WriteFileOrDie("old", StoreText(PalettePictures()));
  WriteFileOrDie("new", StoreText(next));
  const std::string escape = "\x1b[";
  const ToolRun piped = RunTool({"diff", "old", "new"}, folder.path());
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.out.find(escape), std::string::npos);
  // COLORTERM is unset so that the environment the tests run in cannot alter the colour output
  // compared below.
  const ToolRun asked =
      RunToolWithEnv({"-u", "COLORTERM"}, {"diff", "--color=always", "old", "new"}, folder.path());
  EXPECT_NE(asked.out.find(escape), std::string::npos);
  // the panels are those show draws
  const std::string shown = ColourPicture(next[0], false);
  // Only the picture's first line is searched for: with panels side by side, its later lines are
  // separated by the other panels' text.
  EXPECT_NE(asked.out.find(shown.substr(0, shown.find('\n'))), std::string::npos) << asked.out;

  struct Case {
    std::vector<std::string> args;
    bool colour;
  } cases[] = {
      {{"diff", "--color=always", "old", "new"}, true},
      {{"diff", "old", "new"}, true},
      {{"diff", "--plain", "old", "new"}, false},
      {{"diff", "--color=never", "old", "new"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TerminalRun run;
    // With NO_COLOR and COLORTERM unset and TERM fixed, only the arguments decide between the
    // cases.
    if (!RunOnTerminal({"-u", "NO_COLOR", "-u", "COLORTERM", "TERM=xterm"}, c.args, folder.path(),
                       &run)) {
      // This ends the whole test, not just one case; the piped checks above have already run by
      // then.
      GTEST_SKIP() << "no pseudo-terminal";
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.screen.find(escape) != std::string::npos, c.colour) << run.screen;
  }
}

// git diff and git log -p through the picture view that git-setup sets:
// a store the editor would not write so shows what is wrong with it, not
// a clean picture.
TEST(ObjtoolDiff, GitShowsADamagedStoreAsDamaged) {
  const std::string good = StoreText(WorkedExample());
  // the text from line `from` on (counted from 1)
  const auto lines_from = [&good](int from) {
    size_t at = 0;
    // Each step moves just past one newline, so from = 1 returns the whole text. `from` must not
    // go beyond the end of the text: a failed find gives npos, and npos + 1 wraps to 0.
    for (int line = 1; line < from; ++line) at = good.find('\n', at) + 1;
    return good.substr(at);
  };
  std::string outside = good;
  outside.replace(good.size() - 2, 1, "17");  // the player's last cell
  struct Case {
    const char* name;
    std::string damaged;
    std::string shown;  // an added line of the diff
  } cases[] = {
      {"conflict markers at the top", "<<<<<<< HEAD\n" + good,
       "+damaged: line 1: \"<<<<<<<\" is not a number; the editor stops reading here\n"},
      {"a line short", good.substr(0, good.size() - 2), "+damaged: line 575: the file ends after 575 of the 576 values\n"},
      {"a line too many", good + "3\n", "+damaged: line 577: more lines after the 576th value"},
      {"a value outside 0 to 15", outside, "+damaged: line 576: value 17 is outside 0 to 15\n"},
  };
  // The edits above rely on the last line being exactly one digit and a newline: cutting two
  // characters then removes one whole value, leaving 575.
  ASSERT_EQ(lines_from(576), "0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case gives it its own home and repository, so no commit or setting
    // carries over.
    ScopedTempDir folder;
    WriteFileOrDie("good", good);
    WriteFileOrDie("damaged", c.damaged);
    // The good store is committed first and the damaged one second, which puts the damage on the
    // added side, hence the "+" in each expected line. The "#" line separates the two commands'
    // output.
    const ProgramRun run = Git(
        "mkdir -p home && git init -q repo && cd repo && objtool git-setup --write >/dev/null\n"
        "cp ../good objects && git add . && git commit -q -m good\n"
        "cp ../damaged objects && git commit -q -a -m damaged\n"
        "git diff --no-color HEAD~1 HEAD && echo '#' && git log -p --no-color -1\n",
        folder.path());
    ASSERT_EQ(run.exit_code(), 0) << run.output;
    // Needs the exit code check above: a zero there means the echo ran, so "#" is found. Without
    // it the second substr would throw on npos. Splitting keeps a message from git diff from
    // passing for one from git log.
    const std::string diff = run.out.substr(0, run.out.find("#\n"));
    const std::string log = run.out.substr(run.out.find("#\n"));
    EXPECT_NE(diff.find(c.shown), std::string::npos) << diff;
    EXPECT_NE(log.find(c.shown), std::string::npos) << log;
  }
}

}  // namespace
