// objtool among other programs: stores read from pipes and FIFOs, colour
// only on a terminal, a PNG image on standard output, and `show --plain`
// as git's textconv driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objtool/tool_fixtures.h"
#include "pictures/picture_text.h"
#include "store/store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Args = std::vector<std::string>;

std::string PlainStore(const StorePictures& pictures) {
  return ShowPictures(pictures, -1, true);
}

// ---------------------------------------------------------------- standard output

// Standard output that takes nothing: every command that writes there says
// so with the reason, after what it had to say, and exits 1 (2 stays 2).
TEST(ObjtoolStream, StandardOutputThatCannotBeWrittenToGivesTheReason) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(PalettePictures()));
  WriteFileOrDie("bad", "x\n");
  // standard output open for reading only: every write fails with EBADF
  const std::string reason = "objtool: could not write to standard output: Bad file descriptor\n";
  struct Case {
    const char* command;
    int status;
    std::string err;
  } cases[] = {
      {"palette", 1, reason},
      {"palette --format hex", 1, reason},
      {"show -p", 1, reason},
      {"help", 1, reason},
      {"--version", 1, reason},
      {"check bad", 1, "objtool: bad: 2 problems\n" + reason},
      {"history", 1, reason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramRun run =
        Shell(std::string("exec \"$OBJTOOL\" ") + c.command + " 1< objects", folder.path());
    EXPECT_EQ(run.exit_code(), c.status);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ReadFileOrDie("objects"), StoreText(PalettePictures()));
}

// ---------------------------------------------------------------- pipes and FIFOs

TEST(ObjtoolStream, StoresFromPipesAndFifos) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  WriteFileOrDie("objects", StoreText(pictures));
  const std::string shown = PlainStore(pictures);
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"a pipe as -", "cat objects | \"$OBJTOOL\" show -p -"},
      {"/dev/stdin", "cat objects | \"$OBJTOOL\" show -p /dev/stdin"},
      {"a writer that pauses mid-store",
       "{ head -c 500 objects; sleep 0.3; tail -c +501 objects; } | \"$OBJTOOL\" show -p -"},
      // the writer opens the FIFO itself (exec), so that its pid ends it
      // even while it waits for a reader that never came
      {"a FIFO", "mkfifo fifo || exit 9; (exec cat objects > fifo) & w=$!; "
                 "\"$OBJTOOL\" show -p fifo; s=$?; kill $w 2>/dev/null; wait; rm fifo; exit $s"},
      {"a FIFO whose writer comes late",
       "mkfifo fifo || exit 9; (sleep 0.3; exec cat objects > fifo) & w=$!; "
       "\"$OBJTOOL\" show --plain fifo; s=$?; kill $w 2>/dev/null; wait; rm fifo; exit $s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Shell(c.script, folder.path());
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"objects"});
}

// A pipe that ends early holds a short store, read as the editor reads one.
TEST(ObjtoolStream, APipeThatEndsEarly) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  const ProgramRun run = Shell("head -c 300 objects | \"$OBJTOOL\" show -p -k wall -", folder.path());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out, "damaged: line 150: the file ends after 150 of the 576 values\nwall\n" +
                         PlainPicture(WorkedExample()[0]));
  EXPECT_EQ(run.err,
            "objtool: note: only 150 of the 576 values of - can be read; the others are taken as "
            "0 (see objtool check)\n");

  const ProgramRun check = Shell("head -c 300 objects | \"$OBJTOOL\" check -", folder.path());
  EXPECT_EQ(check.exit_code(), 1);
  EXPECT_EQ(check.out, "-:150: the file ends after 150 of the 576 values\n");
  EXPECT_EQ(check.err, "objtool: -: 1 problem\n");
}

// An endless writer: show reads the 576 values it uses and no more, and
// check stops where the editor's reading of the rest is pointless. The
// time-out turns a read to the end into a failure instead of a hang.
TEST(ObjtoolStream, AnEndlessPipeIsReadOnlyAsFarAsNeeded) {
  ScopedTempDir folder;
  ProgramRun run = Shell("yes 0 | timeout 30 \"$OBJTOOL\" show -p -", folder.path());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out,
            "damaged: line 577: more lines after the 576th value; the editor never reads them and "
            "the next save drops them\n" +
                PlainStore(StorePictures{}));
  EXPECT_EQ(run.err, "");

  run = Shell("yes 0 | timeout 30 \"$OBJTOOL\" check -", folder.path());
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_EQ(run.out,
            "-:577: more lines after the 576th value; the editor never reads them and the next "
            "save drops them\n");
  EXPECT_EQ(run.err, "objtool: -: 1 problem\n");
}

TEST(ObjtoolStream, CheckAndExportThroughPipes) {
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  WriteFileOrDie("objects", StoreText(pictures));
  ProgramRun run = Shell("\"$OBJTOOL\" check - < objects", folder.path());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.out + run.err, "");

  // the image on standard output, here into a pipe to cat
  run = Shell("cat objects | \"$OBJTOOL\" export - -k floor -o - | cat > floor.png", folder.path());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.err, "");
  const RawPng png = ReadRawPng(folder.File("floor.png"));
  ASSERT_EQ(png.width, 16);
  ASSERT_EQ(png.height, 12);
  for (int column = 0; column < 16; ++column) {
    for (int row = 0; row < 12; ++row) {
      ASSERT_EQ(png.pixels[row * 16 + column], pictures[1][CellIndex(column, row)]);
    }
  }
}

// ---------------------------------------------------------------- a terminal

TEST(ObjtoolStream, ColourOnlyOnATerminalThatWantsIt) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  const std::string escape = "\x1b[38;2;";
  struct Case {
    Args env;
    Args args;
    bool colour;
  } cases[] = {
      {{"-u", "NO_COLOR", "TERM=xterm", "COLORTERM=truecolor"}, {"show"}, true},
      {{"NO_COLOR=", "TERM=xterm", "COLORTERM=truecolor"}, {"show"}, true},  // set but empty
      {{"NO_COLOR=1", "TERM=xterm", "COLORTERM=truecolor"}, {"show"}, false},
      {{"-u", "NO_COLOR", "TERM=dumb", "COLORTERM=truecolor"}, {"show"}, false},
      {{"-u", "NO_COLOR", "TERM=xterm", "COLORTERM=truecolor"}, {"show", "--color=never"}, false},
      {{"-u", "NO_COLOR", "TERM=xterm", "COLORTERM=truecolor"}, {"show", "--plain"}, false},
      {{"NO_COLOR=1", "TERM=dumb", "COLORTERM=truecolor"}, {"show", "--color=always"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0] + " " + c.env.back() + " " + c.args.back());
    TerminalRun run;
    if (!RunOnTerminal(c.env, c.args, folder.path(), &run)) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.screen.find(escape) != std::string::npos, c.colour) << run.screen;
    if (!c.colour) {
      EXPECT_NE(run.screen.find("0400000000000000"), std::string::npos);
    }
  }
}

TEST(ObjtoolStream, NoImageOntoATerminal) {
  ScopedTempDir folder;
  WriteFileOrDie("objects", StoreText(WorkedExample()));
  TerminalRun run;
  if (!RunOnTerminal({}, {"export", "-o", "-"}, folder.path(), &run)) {
    GTEST_SKIP() << "no pseudo-terminal";
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.screen, "");
  EXPECT_EQ(run.err,
            "objtool: standard output is a terminal; a PNG image is not written to a terminal\n");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"objects"});
}

// ---------------------------------------------------------------- git diff

// The set-up the manual gives, in a repository of its own with every
// configuration file inside the test's folder: a diff of two commits of
// the store shows the changed row of the picture, not 576 numbers.
TEST(ObjtoolStream, GitDiffShowsTheChangedRow) {
  ScopedTempDir folder;
  StorePictures before = WorkedExample();
  StorePictures after = before;
  after[1][CellIndex(3, 5)] = 12;  // the floor's row 5
  WriteFileOrDie("before", StoreText(before));
  WriteFileOrDie("after", StoreText(after));
  const ProgramRun run = Shell(
      "set -e\n"
      "export HOME=\"$PWD/home\" XDG_CONFIG_HOME=\"$PWD/home/.config\" GIT_CONFIG_NOSYSTEM=1 "
      "GIT_CONFIG_GLOBAL=\"$PWD/home/.gitconfig\" GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t "
      "GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t\n"
      "mkdir home repo && cd repo && git init -q\n"
      "echo 'objects diff=objects' > .gitattributes\n"
      "git config diff.objects.textconv \"$OBJTOOL show --plain\"\n"
      "cp ../before objects && git add . && git commit -q -m before\n"
      "cp ../after objects && git commit -q -a -m after\n"
      "git diff --no-color HEAD~1 HEAD\n",
      folder.path());
  ASSERT_EQ(run.exit_code(), 0) << run.err;
  std::vector<std::string> changed;
  size_t start = 0;
  while (start < run.out.size()) {
    const size_t end = run.out.find('\n', start);
    const std::string line = run.out.substr(start, end - start);
    if ((line[0] == '-' || line[0] == '+') && line.compare(0, 3, "---") != 0 &&
        line.compare(0, 3, "+++") != 0) {
      changed.push_back(line);
    }
    start = end == std::string::npos ? run.out.size() : end + 1;
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"-0000000000000000", "+000C000000000000"}))
      << run.out;
  EXPECT_NE(run.out.find(" floor\n"), std::string::npos) << run.out;  // context names the picture
}

}  // namespace
