// objtool as a program: its exit statuses, what it prints on which stream,
// and the store it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "objedit_version.h"
#include "objtool/objtool.h"
#include "objtool/objtool_lines.h"
#include "objtool/tool_fixtures.h"
#include "pictures/picture_text.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

// The folder is empty, so help has to be answered before a missing store can count as a failure:
// status 0, the usage line on standard output and nothing on standard error.
TEST(ObjtoolCommand, HelpAndVersionOnStandardOutput) {
  struct Case {
    Args args;
    std::string first_line;
  } cases[] = {
      {{"--help"}, "Usage: objtool COMMAND [ARGUMENTS]\n"},
      {{"-h"}, "Usage: objtool COMMAND [ARGUMENTS]\n"},
      {{"check", "--help"}, "Usage: objtool check [FILE...]\n"},
      {{"show", "-h"}, "Usage: objtool show [FILE] [--kind K] [--plain] [--color WHEN]\n"},
      {{"export", "--help"}, "Usage: objtool export [FILE] -o OUT.png [--kind K] [--scale N] [--json FILE.json]\n"},
      {{"import", "--help"}, "Usage: objtool import KIND IN.png [FILE] [--scale N] [--nearest]\n"},
      {{"history", "--help"}, "Usage: objtool history [FILE] [--plain] [--color WHEN]\n"},
      {{"restore", "-h"},
       "Usage: objtool restore ENTRY [FILE] [--kind K] [--plain] [--color WHEN]\n"},
      // help wins over arguments that would be a usage error
      {{"help"}, "Usage: objtool COMMAND [ARGUMENTS]\n"},
      {{"help", "export"}, "Usage: objtool export [FILE] -o OUT.png [--kind K] [--scale N] [--json FILE.json]\n"},
      {{"help", "help"}, "Usage: objtool help [COMMAND]\n"},
      {{"import", "tree", "--bogus", "--help"},
       "Usage: objtool import KIND IN.png [FILE] [--scale N] [--nearest]\n"},
  };
  ScopedTempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ToolRun run = RunTool(c.args, folder.path());
    EXPECT_EQ(run.exit_code, 0);
    // Only the opening of the output is compared. Output shorter than the expected line still
    // fails, because substr then returns the shorter string.
    EXPECT_EQ(run.out.substr(0, c.first_line.size()), c.first_line);
    EXPECT_EQ(StampsNamed(run.err), "");
  }
  const ToolRun version = RunTool({"--version"}, folder.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "objtool (objedit) " OBJEDIT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{});
}

// Once a command is recognised, its name follows the program's, as in "objtool: show: ...", and
// the hint points to that command's own help instead of the general one.
TEST(ObjtoolCommand, UsageErrorsExitTwoWithOneLine) {
  struct Case {
    Args args;
    std::string err;
  } cases[] = {
      {{}, "objtool: no command given; see objtool --help\n"},
      {{"draw"}, "objtool: unknown command \"draw\"; see objtool --help\n"},
      {{"--verbose"}, "objtool: unknown option --verbose; see objtool --help\n"},
      {{"restor"}, "objtool: unknown command \"restor\" (did you mean 'restore'?); see objtool --help\n"},
      {{"--hepl"}, "objtool: unknown option --hepl (did you mean '--help'?); see objtool --help\n"},
      {{"show", "--kidn", "wall"},
       "objtool: show: unknown option --kidn (did you mean '--kind'?); see objtool show --help\n"},
      {{"help", "exprot"},
       "objtool: help: unknown command \"exprot\" (did you mean 'export'?); see objtool help "
       "--help\n"},
      {{"help", "show", "export"}, "objtool: help: too many arguments; see objtool help --help\n"},
      {{"check", "-x"}, "objtool: check: unknown option -x; see objtool check --help\n"},
      {{"show", "--kind", "tree"},
       "objtool: show: unknown kind \"tree\"; the kinds are wall, floor and player; see objtool "
       "show --help\n"},
      {{"show", "--kind"}, "objtool: show: option --kind needs a value; see objtool show --help\n"},
      {{"show", "--plain=yes"},
       "objtool: show: option --plain takes no value; see objtool show --help\n"},
      {{"export"},
       "objtool: export: no image to write; give one with -o OUT.png; see objtool export --help\n"},
      {{"export", "-o", "x.png", "--scale", "0"},
       "objtool: export: the scale must be a whole number from 1 to 256, not \"0\"; see objtool "
       "export --help\n"},
      {{"export", "-ox.png", "--scale=257"},
       "objtool: export: the scale must be a whole number from 1 to 256, not \"257\"; see "
       "objtool export --help\n"},
      {{"import", "wall"},
       "objtool: import: needs a kind and an image: import KIND IN.png; see objtool import "
       "--help\n"},
      {{"import", "roof", "in.png"},
       "objtool: import: unknown kind \"roof\"; the kinds are wall, floor and player, or all for "
       "the three; see objtool import --help\n"},
      // a kind misspelt, as an option's value and as import's first argument
      {{"show", "--kind", "wal"},
       "objtool: show: unknown kind \"wal\" (did you mean 'wall'?); the kinds are wall, floor and "
       "player; see objtool show --help\n"},
      {{"restore", "1", "-k", "plaeyr"},
       "objtool: restore: unknown kind \"plaeyr\" (did you mean 'player'?); the kinds are wall, "
       "floor and player; see objtool restore --help\n"},
      {{"import", "flor", "in.png"},
       "objtool: import: unknown kind \"flor\" (did you mean 'floor'?); the kinds are wall, floor "
       "and player, or all for the three; see objtool import --help\n"},
      {{"import", "al", "in.png"},
       "objtool: import: unknown kind \"al\" (did you mean 'all'?); the kinds are wall, floor and "
       "player, or all for the three; see objtool import --help\n"},
  };
  ScopedTempDir folder;
  // A good store is in place, so no case can fail for want of one. The images named in the table
  // do not exist: an import of kind "roof" has to stop at the kind, with status 2, before in.png
  // is missed.
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  for (const Case& c : cases) {
    // The first case has no arguments, so args[0] must not be read for a label as the help test
    // does; the expected text tells the cases apart.
    SCOPED_TRACE(c.err);
    const ToolRun run = RunTool(c.args, folder.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(StampsNamed(run.err), c.err);
  }
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(WorkedExample()));
}

// The forms a shell user types by reflex, and show's colour rule with
// standard output a pipe: each line with its exit status and both streams.
TEST(ObjtoolCommand, CommandLineTable) {
  ScopedTempDir folder;
  const std::string store = StoreText(WorkedExample());
  WriteFileOrDie("objects", store);
  // A store whose name begins with a dash, for the case where "--" ends the options; without "--"
  // the name would be taken for options.
  WriteFileOrDie("-dash", store);
  std::string bad = store;
  bad.replace(24, 2, "4 \n");  // line 13
  bad += "0\n";
  WriteFileOrDie("bad", bad);
  // Built by the program's own formatter, so the cases below check which command, file and errno
  // are reported, and in what order, without spelling out the wording.
  const std::string missing_line =
      objtool::StoreFailureLine("check", MakeFailure(Step::kOpen, "missing", ENOENT));
  const std::string bad_listing =
      "bad:13: extra white space around the number\n"
      "bad:577: more lines after the 576th value; the editor never reads them and the next "
      "save drops them\n";

  const std::string wall = "wall\n" + PlainPicture(WorkedExample()[0]);
  const std::string colour_wall = "wall\n" + ColourPicture(WorkedExample()[0]);
  const std::string version = std::string(kObjtoolVersion) + "\n";
  // In the form env takes: -u removes NO_COLOR, and the assignments after it announce a terminal
  // with full colour. That leaves the pipe as the reason for show to stay plain, which is what the
  // case without --color checks.
  const Args no_colour_rule = {"-u", "NO_COLOR", "TERM=xterm", "COLORTERM=truecolor"};
  struct Case {
    Args env;
    Args args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // combined short options, abbreviations, values both ways, options anywhere
      {{}, {"show", "-pk", "wall"}, 0, wall, ""},
      {{}, {"show", "--kin", "wall", "--pl"}, 0, wall, ""},
      {{}, {"show", "objects", "--kind=wall", "-p"}, 0, wall, ""},
      {{}, {"show", "-p", "-k", "wall", "--", "-dash"}, 0, wall, ""},
      {{}, {"check", "--version"}, 0, version, ""},
      {{}, {"--vers"}, 0, version, ""},
      {{}, {"export", "-o", "x.png", "--sc"},
       2, "", "objtool: export: option --scale needs a value; see objtool export --help\n"},
      // colour: never into a pipe unless asked for; the choice beats NO_COLOR and TERM
      {no_colour_rule, {"show", "-k", "wall"}, 0, wall, ""},
      {no_colour_rule, {"show", "-k", "wall", "--color=always"}, 0, colour_wall, ""},
      {{"NO_COLOR=1", "COLORTERM=24bit"}, {"show", "-k", "wall", "--color", "always"}, 0,
       colour_wall, ""},
      {{"TERM=dumb", "COLORTERM=truecolor"}, {"show", "-k", "wall", "--col=always"}, 0,
       colour_wall, ""},
      {no_colour_rule, {"show", "-k", "wall", "--color=never"}, 0, wall, ""},
      {no_colour_rule, {"show", "-k", "wall", "--color=always", "--plain"}, 0, wall, ""},
      {{}, {"show", "--color=sometimes"},
       2, "", "objtool: show: --color must be auto, always or never, not \"sometimes\"; see "
              "objtool show --help\n"},
      // several stores: 1 for problems, 2 for one that cannot be read, which wins
      {{}, {"check", "objects", "objects"}, 0, "", ""},
      {{}, {"check", "objects", "bad"}, 1, bad_listing, "objtool: bad: 2 problems\n"},
      {{}, {"check", "bad", "missing", "objects"},
       2, bad_listing, "objtool: bad: 2 problems\n" + missing_line},
      {{}, {"check", "missing", "bad"},
       2, bad_listing, missing_line + "objtool: bad: 2 problems\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    const ToolRun run = RunToolWithEnv(c.env, c.args, folder.path());
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(StampsNamed(run.err), c.err);
  }
  EXPECT_EQ(ReadFileOrDie("objects"), store);
  // x.png is absent although one case names it with -o: the --scale without a value ends that run
  // before an image is written. "missing" is absent too, so check does not create a store it
  // cannot open.
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"-dash", "bad", "objects"}));
}

// ---------------------------------------------------------------- check

TEST(ObjtoolCheck, ExitStatusAndListing) {
  // The runs go through the three statuses: 0 and silence for a good store, 1 with the listing on
  // standard output and the count on standard error, 2 with nothing listed when the store cannot
  // be opened.
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  ToolRun run = RunTool({"check"}, folder.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(StampsNamed(run.err), "");

  std::string text = StoreText(WorkedExample());
  text.replace(24, 2, "4 \n");  // line 13
  text += "0\n";
  WriteFileOrDie("bad", text);
  run = RunTool({"check", "bad"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "bad:13: extra white space around the number\n"
            "bad:577: more lines after the 576th value; the editor never reads them and the next "
            "save drops them\n");
  EXPECT_EQ(StampsNamed(run.err), "objtool: bad: 2 problems\n");

  run = RunTool({"check", "missing"}, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(StampsNamed(run.err),
            objtool::StoreFailureLine("check", MakeFailure(Step::kOpen, "missing", ENOENT)));

  // a folder is its objects, as objedit takes it
  ASSERT_EQ(mkdir("folder", 0755), 0);
  run = RunTool({"check", "folder"}, folder.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(StampsNamed(run.err),
            objtool::StoreFailureLine("check", MakeFailure(Step::kOpen, "folder/objects", ENOENT)));
}

// A file of a million problems: the first 100 listed, the rest counted.
TEST(ObjtoolCheck, ListsTheFirstHundredProblems) {
  ScopedTempDir folder;
  std::string text;
  // 300 lines are fewer than the 576 values of a full store, and the expected total is 301, one
  // more than the lines. With the first 100 listed, 201 are left for the closing line.
  for (int i = 0; i < 300; ++i) text += "x\n";
  WriteFileOrDie("many", text);
  const ToolRun run = RunTool({"check", "many"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  // 100 problems and the closing line make 101 newlines. This is an ASSERT because the checks
  // below cut out the first and last lines and rely on that shape.
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 101) << run.out;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
            "many:1: \"x\" is not a number; the editor stops reading here\n");
  // The search starts at size - 2 to step over the final newline, so it finds the one before the
  // last line; adding 1 gives that line's start.
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
            "\u2026 and 201 more problems\n");
  EXPECT_EQ(StampsNamed(run.err), "objtool: many: 301 problems\n");
}

// ---------------------------------------------------------------- show

TEST(ObjtoolShow, PlainWorkedExample) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  std::string zeros;
  for (int i = 0; i < 12; ++i) zeros += "0000000000000000\n";
  // A row is 16 digits and a newline, 17 bytes, so substr(17) drops one of the twelve rows and the
  // row with the 4 takes its place. Values run down the columns, 12 to a column, so the store's
  // 13th value, the 4, is column 1, row 0.
  const std::string wall = "wall\n0400000000000000\n" + zeros.substr(17);

  ToolRun run = RunTool({"show", "--plain"}, folder.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, wall + "\nfloor\n" + zeros + "\nplayer\n" + zeros);
  EXPECT_EQ(StampsNamed(run.err), "");

  // Run from / with an absolute path, so the picture has to come from the FILE argument and not
  // from a store in the current folder. The options stand on both sides of it.
  run = RunTool({"show", "-k", "wall", folder.File("objects"), "-p"}, "/");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, wall);
  EXPECT_EQ(StampsNamed(run.err), "");
}

TEST(ObjtoolShow, ShortStoreWithANoteAndMissingStore) {
  ScopedTempDir folder;
  // Three values fill the top of column 0, so the first row printed has the 1 alone; the 2 and 3
  // belong in the rows below.
  WriteFileOrDie("objects", "1\n2\n3\n");
  ToolRun run = RunTool({"show", "--plain", "--kind=wall"}, folder.path());
  // A short store is still shown with status 0: the damage line goes to standard output, the note
  // about zeros to standard error.
  EXPECT_EQ(run.exit_code, 0);
  const std::string damage = "damaged: line 3: the file ends after 3 of the 576 values\n";
  // 22 is "wall\n", 5 bytes, plus one row of 17.
  EXPECT_EQ(run.out.substr(0, damage.size() + 22), damage + "wall\n1000000000000000\n");
  EXPECT_EQ(StampsNamed(run.err),
            "objtool: note: only 3 of the 576 values of objects can be read; the others are taken "
            "as 0 (see objtool check)\n");

  // For show, a store that cannot be opened is status 1, where check gives 2.
  run = RunTool({"show", "gone"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(StampsNamed(run.err),
            objtool::StoreFailureLine("show", MakeFailure(Step::kOpen, "gone", ENOENT)));
}

// ---------------------------------------------------------------- export and import

// Export of each kind, then import into another store, gives back the
// first store byte for byte; the store exported from is never touched.
TEST(ObjtoolExportImport, RoundTripGivesTheSameStore) {
  // Scale 3 makes the image 48 x 36 pixels. With --scale left out, import has to work out N from
  // the size, since 16N x 12N fixes it. The export is given its scale in both cases.
  for (int scale : {1, 3}) {
    for (bool scale_given : {true, false}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + (scale_given ? " given" : " guessed"));
      ScopedTempDir folder;
      const StorePictures source = PalettePictures();
      WriteFileOrDie("objects", StoreText(source));
      StorePictures expected = WorkedExample();
      WriteFileOrDie("other", StoreText(expected));
      for (int kind = 0; kind < kKindCount; ++kind) {
        const std::string name = kKindNames[kind];
        const std::string image = name + ".png";
        ToolRun run = RunTool({"export", "--kind", name, "--scale", std::to_string(scale), "-o",
                               image},
                              folder.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        Args import = {"import", name, image, "other"};
        if (scale_given) import.insert(import.end(), {"--scale", std::to_string(scale)});
        run = RunTool(import, folder.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        // One picture changes at a time, so the comparison after each import also shows that the
        // others were left alone: after "wall", expected holds the source's wall with the worked
        // example's floor and player.
        expected[kind] = source[kind];
        EXPECT_EQ(ReadFileOrDie("other"), StoreText(expected)) << "after importing " << name;
      }
      EXPECT_EQ(ReadFileOrDie("other"), ReadFileOrDie("objects"));
      EXPECT_EQ(ReadFileOrDie("objects"), StoreText(source));
    }
  }
}

TEST(ObjtoolExportImport, ExportOfAllThreeSideBySide) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  // No --kind and no --scale, so this also fixes the defaults: all three pictures, one pixel to a
  // cell, 3 x 16 = 48 wide and 12 high.
  const ToolRun run = RunTool({"export", "--output=all.png"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const RawPng png = ReadRawPng(folder.File("all.png"));
  ASSERT_EQ(png.width, 48);
  ASSERT_EQ(png.height, 12);
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int column = 0; column < 16; ++column) {
      for (int row = 0; row < 12; ++row) {
        // Pixels run row by row, and each picture starts at column kind * 16: the player's cell
        // (5, 3) is pixel 3 * 48 + 2 * 16 + 5 = 181. The pixel must equal the cell's value, so a
        // palette index is compared, not a colour. CellIndex gives the place in the store's column
        // order.
        ASSERT_EQ(png.pixels[row * 48 + kind * 16 + column],
                  PalettePictures()[kind][CellIndex(column, row)])
            << kKindNames[kind] << " cell (" << column << ", " << row << ")";
      }
    }
  }
}

TEST(ObjtoolExportImport, ImportCreatesAMissingStore) {
  ScopedTempDir folder;
  WriteArgbPng("p.png", 16, 12, PictureArgb(PalettePictures()[1], 1));
  const ToolRun run = RunTool({"import", "floor", "p.png"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The braces zero all three pictures: a store created by import must hold 0 in the two kinds
  // that were not imported. Index 1 is the floor.
  StorePictures expected{};
  expected[1] = PalettePictures()[1];
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(expected));
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"objects", "p.png"}));
}

// A refused image gives status 1, not the 2 of a usage error, since the command line itself is
// sound. Each refusal must leave the store's bytes and the folder's entries as they were.
TEST(ObjtoolExportImport, ImportRefusesBadImagesAndLeavesTheStore) {
  struct Case {
    const char* name;
    // A function, so that it runs after the case's own folder is made: in.png is a bare name and
    // has to land there.
    std::function<void()> write;  // writes in.png
    Args extra;
    std::string err;
  } cases[] = {
      {"a colour not among the 16",
       [] {
         std::vector<uint32_t> pixels = PictureArgb(PalettePictures()[0], 1);
         // Row 4, column 3 in an image 16 wide with one pixel to a cell: 4 * 16 + 3 = 67. The top
         // byte FF is alpha; the message shows the other three.
         pixels[4 * 16 + 3] = 0xFF123456;
         WriteArgbPng("in.png", 16, 12, pixels);
       },
       {},
       "objtool: in.png: colour #123456 in the cell at column 3, row 4 is not one of the editor's 16 "
       "colours; the nearest is 8 darkgrey #555555, which --nearest takes\n"},
      {"a cell of mixed colours",
       [] {
         std::vector<uint32_t> pixels = PictureArgb(PalettePictures()[0], 3);
         // At scale 3 the cell at column 15, row 11 covers pixel columns 45 to 47 and rows 33 to
         // 35. This picks row 35, column 45, its bottom left pixel. The XOR inverts red, green and
         // blue and keeps alpha, so black and white meet in one cell.
         pixels[(11 * 3 + 2) * 48 + 15 * 3] ^= 0x00FFFFFF;
         WriteArgbPng("in.png", 48, 36, pixels);
       },
       {"--scale", "3"},
       "objtool: in.png: mixed colours #FFFFFF and #000000 in the cell at column 15, row 11\n"},
      {"a wrong size",
       [] { WriteArgbPng("in.png", 16, 13, std::vector<uint32_t>(16 * 13, 0xFF000000)); },
       {},
       "objtool: in.png: 16 x 13 pixels, not 16 x 12 cells of N x N pixels\n"},
      {"a missing image", [] {}, {}, "objtool: in.png: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const std::string store = StoreText(WorkedExample());
    WriteFileOrDie("objects", store);
    c.write();
    // Taken after the image is written and before the tool runs, so in.png is in the list when the
    // case made one.
    const std::vector<std::string> entries = FolderEntries(folder.path());
    Args args = {"import", "player", "in.png"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = RunTool(args, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(StampsNamed(run.err), c.err);
    EXPECT_EQ(ReadFileOrDie("objects"), store);
    EXPECT_EQ(FolderEntries(folder.path()), entries);
  }
}

TEST(ObjtoolExportImport, ImportReportsAFailedSave) {
  ScopedTempDir folder;
  WriteArgbPng("p.png", 16, 12, PictureArgb(PalettePictures()[1], 1));
  ASSERT_EQ(mkdir("shelf", 0755), 0);
  // a folder is its objects, as objedit takes it
  ToolRun run = RunTool({"import", "wall", "p.png", "shelf"}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(FileExists("shelf/objects"));
  // the store's own messages, with the store's name first: a folder that
  // is not there yet, the picture kept all the same, and the hint gives it
  // back once the folder is made
  run = RunTool({"import", "wall", "p.png", "o/o"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  // The hint names the history entry by its stamp, which the expected text has as the word STAMP
  // after StampsNamed; the restore below uses the entry number 1 instead.
  EXPECT_EQ(StampsNamed(run.err),
            "objtool: o/o: could not open its folder: No such file or directory; the picture is "
            "kept in the history: objtool restore STAMP o/o\n");
  ASSERT_EQ(mkdir("o", 0755), 0);
  run = RunTool({"restore", "1", "o/o"}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  run = RunTool({"export", "o/o", "--kind", "wall", "-o", "back.png"}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

// A sheet whose save fails keeps its three pictures as one entry, which
// restore puts back whole.
TEST(ObjtoolExportImport, ImportAllKeepsTheSheetWhenTheSaveFails) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  ASSERT_EQ(RunTool({"export", "-o", "sheet.png"}, folder.path()).exit_code, 0);
  // a folder stands for its objects, so the store that is a folder is one
  // inside it
  ASSERT_EQ(mkdir("shelf", 0755), 0);
  ASSERT_EQ(mkdir("shelf/objects", 0755), 0);
  struct Case {
    std::string store;
    // For "shelf" the message and the hint name shelf/objects, the path it stands for, and not
    // what was typed.
    std::string err;
  } cases[] = {
      {"shelf",
       "objtool: shelf/objects: is a directory; the pictures are kept in the history: objtool "
       "restore STAMP shelf/objects\n"},
      {"o/p",
       "objtool: o/p: could not open its folder: No such file or directory; the pictures are kept "
       "in the history: objtool restore STAMP o/p\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    const ToolRun run = RunTool({"import", "all", "sheet.png", c.store}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(StampsNamed(run.err), c.err);
    // The history is asked for under the name given to import, and it has to answer although the
    // save failed and no store file was written.
    const ToolRun history = RunTool({"history", "--plain", c.store}, folder.path());
    EXPECT_NE(history.out.find("  1  "), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("discarded all"), std::string::npos) << history.out;
  }
  // Made only now, because the second case needs o to be missing.
  ASSERT_EQ(mkdir("o", 0755), 0);
  const ToolRun run = RunTool({"restore", "1", "o/p"}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // One restore brings back all three pictures, byte for byte the store the sheet was exported
  // from.
  EXPECT_EQ(ReadFileOrDie("o/p"), StoreText(PalettePictures()));
}

TEST(ObjtoolExportImport, ExportNeverWritesOverTheStore) {
  ScopedTempDir folder;
  const std::string store = StoreText(WorkedExample());
  WriteFileOrDie("objects", store);
  ASSERT_EQ(symlink("objects", "link.png"), 0);
  ASSERT_EQ(link("objects", "hard.png"), 0);
  // Five names for one file. "./" and the symbolic link can be resolved as paths, but hard.png is
  // a second name of the same file, so comparing paths would not catch it; the files themselves
  // have to be compared.
  const std::string names[] = {"objects", "./objects", "link.png", "hard.png",
                               folder.File("objects")};
  for (const std::string& out : names) {
    SCOPED_TRACE(out);
    const ToolRun run = RunTool({"export", "-o", out}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(StampsNamed(run.err), "objtool: " + out + ": is the store objects; export never writes over the store\n");
    EXPECT_EQ(ReadFileOrDie("objects"), store);
  }
  // a store named by a link is still the store
  const ToolRun run = RunTool({"export", "link.png", "-o", "objects"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(StampsNamed(run.err),
            "objtool: objects: is the store link.png; export never writes over the store\n");
  EXPECT_EQ(ReadFileOrDie("objects"), store);
}

TEST(ObjtoolExportImport, ExportRefusesAValueWithoutAColour) {
  ScopedTempDir folder;
  StorePictures pictures = WorkedExample();
  // 20 is a number the store can hold, but the colours are 0 to 15. Index 0 is the wall's cell (0,
  // 0), and that one cell stops the export of all three pictures.
  pictures[0][0] = 20;
  WriteFileOrDie("objects", StoreText(pictures));
  ToolRun run = RunTool({"export", "-o", "out.png"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(StampsNamed(run.err),
            "objtool: objects: the wall's cell (0, 0) holds 20, which is not a colour 0 to 15; "
            "nothing exported\n");
  EXPECT_FALSE(FileExists("out.png"));

  // The same store, but -k floor leaves out the wall and its cell of 20, so the export gets as far
  // as the output folder and fails there.
  run = RunTool({"export", "-o", "missing/out.png", "-k", "floor"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(StampsNamed(run.err), "objtool: missing/out.png: could not open its folder: No such file or directory\n");
}

}  // namespace
