// objtool merge on its own, as git's driver runs it: what it merges, what
// it refuses, what it prints, and that nothing of either side is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "objtool/git/merge_fixtures.h"
#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "store/store_history.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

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

}  // namespace
