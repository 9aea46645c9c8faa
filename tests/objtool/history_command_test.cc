// objtool history and objtool restore as a program: the listing, the ways
// to name an entry, and the mistakes they refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "store/store_fixtures.h"
#include "store/unsaved_picture.h"
#include "support/temp_dir.h"

namespace {

class HistoryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileOrDie(kStoreName, StoreText(pictures_));
    // entry 3: the first store; entry 2: a picture left without a kind;
    // entry 1: the store before the player was saved
    ASSERT_TRUE(RewriteStore(ObjectKind::floor, Filled(9)).saved());
    Failure error;
    ASSERT_TRUE(KeepPicture(kStoreName, -1, Filled(3), &error)) << error;
    ASSERT_TRUE(RewriteStore(ObjectKind::player, Filled(2)).saved());
  }
  ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, dir_.path()); }

  ScopedTempDir dir_;
  const StorePictures pictures_ = PalettePictures();
};

TEST_F(HistoryCommand, ListsNewestFirstWithHowEachDiffers) {
  const ToolRun run = Run({"history", "--plain"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0].rfind("History of " + dir_.File(kStoreName) + ", newest first, in " +
                               dir_.state() + "/objedit/history/objects-",
                           0),
            0u)
      << lines[0];
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
  const std::string name = R"(\d{8}T\d{6}\.\d{6}Z-)";
  const std::vector<std::string> patterns = {
      "  1  " + time + "  before save      differs: player       " + name + "before-save",
      "  2  " + time + "  discarded        in no kind now        " + name + "discarded",
      "  3  " + time + "  before save      differs: floor player " + name + "before-save",
  };
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(patterns[i]))) << lines[i + 1];
  }
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  // in colour when asked for, the same text between the escapes
  const ToolRun coloured = Run({"history", "--color=always"});
  EXPECT_NE(coloured.out.find("\x1b[36mbefore save"), std::string::npos) << coloured.out;
  EXPECT_EQ(std::regex_replace(coloured.out, std::regex("\x1b\\[[0-9;]*m"), ""), run.out);
}

// Every column starts at the same place on every line, after a space, also
// when a reason or a difference is longer than the columns' least widths.
TEST_F(HistoryCommand, ColumnsNeverRunTogether) {
  Failure error;
  // entry 5 (the first store) now differs in all three kinds; entry 1 is a
  // picture left for the player
  ASSERT_TRUE(RewriteStore(ObjectKind::wall, Filled(1)).saved());
  ASSERT_TRUE(KeepPicture(kStoreName, 2, Filled(5), &error)) << error;
  const ToolRun run = Run({"history", "--plain"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  const struct {
    std::string reason;
    std::string difference;
  } rows[] = {
      {"discarded player", "player differs"},
      {"before save", "differs: wall"},
      {"before save", "differs: wall player"},
      {"discarded", "in no kind now"},
      {"before save", "differs: wall floor player"},
  };
  const size_t reason_at = std::string("  1  2026-12-13 20:00:00  ").size();
  size_t difference_at = 0;
  size_t name_at = 0;
  for (size_t i = 0; i < 5; ++i) {
    const std::string& line = lines[i + 1];
    SCOPED_TRACE(line);
    ASSERT_EQ(line.compare(reason_at, rows[i].reason.size(), rows[i].reason), 0);
    const size_t difference = line.find(rows[i].difference, reason_at + rows[i].reason.size());
    ASSERT_NE(difference, std::string::npos);
    const size_t name = line.rfind(' ') + 1;
    EXPECT_EQ(line[difference - 1], ' ');
    EXPECT_EQ(line[name - 1], ' ');
    EXPECT_GT(name, difference + rows[i].difference.size());
    EXPECT_TRUE(std::regex_match(line.substr(name), std::regex(R"(\d{8}T\d{6}\.\d{6}Z-[a-z-]+)")));
    if (i == 0) {
      difference_at = difference;
      name_at = name;
    }
    EXPECT_EQ(difference, difference_at);
    EXPECT_EQ(name, name_at);
  }
}

// The rule of objtool show: colour only on a terminal, unless NO_COLOR or
// TERM=dumb says otherwise; --color decides instead and --plain wins.
TEST_F(HistoryCommand, ColourOnlyOnATerminalThatWantsIt) {
  const std::vector<std::string> wants = {"-u", "NO_COLOR", "TERM=xterm"};
  const std::vector<std::string> refuses = {"NO_COLOR=1", "TERM=dumb"};
  const struct {
    const char* name;
    bool terminal;
    std::vector<std::string> env;
    std::vector<std::string> options;
    bool colour;
  } cases[] = {
      {"a pipe", false, wants, {}, false},
      {"a pipe, --color=always", false, wants, {"--color=always"}, true},
      {"a pipe, NO_COLOR", false, {"NO_COLOR=1"}, {}, false},
      {"a pipe, TERM=dumb", false, {"TERM=dumb"}, {}, false},
      {"a terminal", true, wants, {}, true},
      {"a terminal, NO_COLOR set but empty", true, {"NO_COLOR=", "TERM=xterm"}, {}, true},
      {"a terminal, NO_COLOR", true, {"NO_COLOR=1", "TERM=xterm"}, {}, false},
      {"a terminal, TERM=dumb", true, {"-u", "NO_COLOR", "TERM=dumb"}, {}, false},
      {"a terminal, --color=always", true, refuses, {"--color=always"}, true},
      {"a terminal, --color=never", true, wants, {"--color=never"}, false},
      {"a terminal, --color=auto", true, refuses, {"--color", "auto"}, false},
      {"a terminal, --plain", true, wants, {"--plain"}, false},
      {"a terminal, --color=always --plain", true, wants, {"--color=always", "-p"}, false},
  };
  for (const auto& c : cases) {
    for (const char* command : {"history", "restore"}) {
      SCOPED_TRACE(std::string(command) + " onto " + c.name);
      std::vector<std::string> args = {command};
      // restore 1 puts back the store before the last save, and is the
      // newest entry after it: each restore undoes the one before
      if (args[0] == "restore") args.push_back("1");
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::string out;
      if (c.terminal) {
        TerminalRun run;
        if (!RunOnTerminal(c.env, args, dir_.path(), &run)) GTEST_SKIP() << "no pseudo-terminal";
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        out = run.screen;
      } else {
        const ToolRun run = RunToolWithEnv(c.env, args, dir_.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        out = run.out;
      }
      EXPECT_EQ(out.find('\x1b') != std::string::npos, c.colour) << out;
      // the same words either way
      const std::string words = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*m"), "");
      EXPECT_NE(words.find(args[0] == "history" ? "  before save " : " (before "),
                std::string::npos)
          << words;
    }
  }
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{kStoreName});
}

TEST_F(HistoryCommand, RestoresByIndexOrFileNameAndCanBeUndone) {
  const std::vector<std::string> lines = Lines(Run({"history", "--plain"}).out);
  ASSERT_EQ(lines.size(), 4u);
  const std::string oldest = lines[3].substr(lines[3].rfind(' ') + 1);
  const std::string discarded = lines[2].substr(lines[2].rfind(' ') + 1);
  ToolRun run = Run({"restore", oldest});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(pictures_));
  EXPECT_TRUE(std::regex_match(run.out, std::regex("objects: restored the store from the entry of "
                                                   ".* \\(before save\\)\n")))
      << run.out;
  // the store it replaced is entry 1 now
  StorePictures latest = pictures_;
  latest[1] = Filled(9);
  latest[2] = Filled(2);
  run = Run({"restore", "1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(latest));
  // one picture only; a missing store is made again
  ASSERT_EQ(unlink(kStoreName), 0);
  run = Run({"restore", discarded, "--kind", "wall"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText({Filled(3), ObjectImage{}, ObjectImage{}}));
}

TEST_F(HistoryCommand, MistakesAreRefusedWithOneLine) {
  const std::string before = ReadFileOrDie(kStoreName);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"restore", "9"}, 1,
       "objtool: objects: no entry 9 in its history; objtool history lists them\n"},
      {{"restore", "0"}, 1,
       "objtool: objects: no entry 0 in its history; objtool history lists them\n"},
      {{"restore", "2"}, 2,
       "objtool: restore: entry 2 is a picture that was never given a kind; say where it goes "
       "with --kind K; see objtool restore --help\n"},
      {{"restore", "1", "other"}, 1, "objtool: other: has no history to restore from\n"},
      {{"restore"}, 2,
       "objtool: restore: needs an entry: restore ENTRY (see objtool history); see objtool "
       "restore --help\n"},
      {{"restore", "1", "--kind", "roof"}, 2,
       "objtool: restore: unknown kind \"roof\"; the kinds are wall, floor and player; see "
       "objtool restore --help\n"},
      {{"history", "a", "b"}, 2,
       "objtool: history: too many arguments; see objtool history --help\n"},
      {{"history", "--color=sometimes"}, 2,
       "objtool: history: --color must be auto, always or never, not \"sometimes\"; see objtool "
       "history --help\n"},
      {{"restore", "1", "--color", "yes"}, 2,
       "objtool: restore: --color must be auto, always or never, not \"yes\"; see objtool "
       "restore --help\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileOrDie(kStoreName), before);
  }
  const ToolRun empty = Run({"history", "other"});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "other has no history yet\n");
}

// A store named by its folder, as objedit takes it: FOLDER is
// FOLDER/objects for every command, whether the folder is there or not.
TEST_F(HistoryCommand, EveryCommandTakesAFolderForItsObjects) {
  ASSERT_EQ(mkdir("game", 0755), 0);
  WriteFileOrDie("game/objects", StoreText(pictures_));
  ASSERT_TRUE(RewriteStoreAt("game/objects", ObjectKind::wall, Filled(4)).saved());
  const std::string store = dir_.File("game/objects");
  const struct {
    std::vector<std::string> args;
    std::string out;  // the start of what it prints
  } cases[] = {
      {{"history", "game", "--plain"}, "History of " + store + ", newest first, in "},
      {{"history", "game/", "--plain"}, "History of " + store + ", newest first, in "},
      {{"history", "gone/"}, "gone/objects has no history yet\n"},
      {{"history", "gone/objects"}, "gone/objects has no history yet\n"},
      {{"check", "game"}, ""},
      {{"show", "game", "--plain", "--kind", "wall"}, "wall\n"},
      {{"export", "game", "--kind", "wall", "-o", "wall.png"}, ""},
      {{"restore", "1", "game/"}, "game/objects: restored the store from the entry of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
  }
  EXPECT_EQ(ReadFileOrDie("game/objects"), StoreText(pictures_)) << "restored";
  // an import into a folder that is not there yet keeps its picture there
  const ToolRun imported = Run({"import", "wall", "wall.png", "new/"});
  EXPECT_EQ(imported.exit_code, 1);
  EXPECT_EQ(StampsNamed(imported.err),
            "objtool: new/objects: could not open its folder: No such file or directory; the "
            "picture is kept in the history: objtool restore STAMP new/objects\n");
  ASSERT_EQ(mkdir("new", 0755), 0);
  EXPECT_EQ(Run({"restore", "1", "new"}).exit_code, 0);
  EXPECT_TRUE(FileExists("new/objects"));
}

// A store's name that holds a newline, or anything else the shell would
// split, is quoted in the history's header as the hints quote it: a
// newline as bash's $'\n', so that every line stays one line.
TEST_F(HistoryCommand, HeaderQuotesAStoreNameAsTheHintsDo) {
  const std::string name = "two\nlines";
  WriteFileOrDie(name, StoreText(pictures_));
  ASSERT_TRUE(RewriteStoreAt(name, ObjectKind::wall, Filled(4)).saved());
  const ToolRun run = Run({"history", name, "--plain"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // the store and its history folder each quoted, as a shell takes them
  const std::string header = "History of $'" + dir_.File("two\\nlines") + "', newest first, in $'" +
                             dir_.state() + "/objedit/history/two\\nlines-";
  EXPECT_EQ(run.out.rfind(header, 0), 0u) << run.out;
  EXPECT_NE(run.out.find("':\n  1  "), std::string::npos) << run.out;
  const ToolRun empty = Run({"history", "new\nstore"});
  EXPECT_EQ(empty.out, "$'new\\nstore' has no history yet\n");
  // a failed save's line and its hint: one line, and the hint works
  WriteArgbPng("in.png", 16, 12, PictureArgb(Filled(4), 1));
  const ToolRun failed = Run({"import", "wall", "in.png", "gone\nx/"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(StampsNamed(failed.err),
            "objtool: $'gone\\nx/objects': could not open its folder: No such file or directory; "
            "the picture is kept in the history: objtool restore STAMP $'gone\\nx/objects'\n");
  ASSERT_EQ(mkdir("gone\nx", 0755), 0);
  const std::string stamp = failed.err.substr(failed.err.find("restore ") + 8, 23);
  const ToolRun restored = Run({"restore", stamp, "gone\nx/objects"});
  EXPECT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_EQ(restored.out.find('\n'), restored.out.size() - 1) << restored.out;
}

// A store that is there but cannot be read is told as such, not as
// missing.
TEST_F(HistoryCommand, AStoreThatCannotBeReadIsNotCalledMissing) {
  const struct {
    const char* what;
    std::function<void()> make;
    const char* difference;
  } cases[] = {
      {"missing", [] { ASSERT_EQ(unlink(kStoreName), 0); }, "store missing"},
      {"a folder", [] { ASSERT_EQ(mkdir(kStoreName, 0755), 0); }, "store cannot be read"},
      {"a FIFO", [] { ASSERT_EQ(mkfifo(kStoreName, 0644), 0); }, "store cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const ToolRun run = Run({"history", "--plain"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (size_t i = 1; i < lines.size(); ++i)
      EXPECT_NE(lines[i].find(std::string("  ") + c.difference + " "), std::string::npos) << lines[i];
    RemoveTree(dir_.File(kStoreName));
  }
}

// A picture kept with the kind it started from goes back there at once;
// --kind still puts it elsewhere.
TEST_F(HistoryCommand, PictureKeptWithItsKindGoesBackThere) {
  Failure error;
  ASSERT_TRUE(KeepPicture(kStoreName, 2, Filled(5), &error)) << error;
  const std::vector<std::string> lines = Lines(Run({"history", "--plain"}).out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[1].find("  discarded player player differs "), std::string::npos) << lines[1];
  ToolRun run = Run({"restore", "1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  StorePictures expected = pictures_;
  expected[1] = Filled(9);
  expected[2] = Filled(5);
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
  // entry 2 now: put in the wall's place when told
  run = Run({"restore", "2", "--kind", "wall"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  expected[0] = Filled(5);
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(expected));
}

// Entries planted in the history folder: a link to a private file and a
// FIFO are listed as unreadable and never restored, nothing is followed
// and nothing waits; a truncated entry is marked, and restored with a word.
TEST_F(HistoryCommand, PlantedAndDamagedEntries) {
  const std::string root = dir_.state() + "/objedit/history";
  const std::vector<std::string> folders = FolderEntries(root);
  ASSERT_EQ(folders.size(), 1u);
  const std::string name = "29991231T000000.000000Z-before-save";
  const std::string entry = root + "/" + folders[0] + "/" + name;
  const std::string secret = dir_.File("secret");
  WriteFileOrDie(secret, "private\n");
  const std::string before = ReadFileOrDie(kStoreName);
  const struct {
    const char* what;
    std::function<void()> plant;
  } planted[] = {
      {"a link to a private file", [&] { ASSERT_EQ(symlink(secret.c_str(), entry.c_str()), 0); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); }},
  };
  for (const auto& c : planted) {
    SCOPED_TRACE(c.what);
    unlink(entry.c_str());
    c.plant();
    const ToolRun listing = Run({"history", "--plain"});
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    const std::vector<std::string> lines = Lines(listing.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find("unreadable"), std::string::npos) << lines[1];
    const ToolRun restore = Run({"restore", "1"});
    EXPECT_EQ(restore.exit_code, 1);
    EXPECT_EQ(restore.err, "objtool: " + entry + ": is not a regular file\n");
    EXPECT_EQ(ReadFileOrDie(kStoreName), before);
    EXPECT_EQ(ReadFileOrDie(secret), "private\n");
  }

  unlink(entry.c_str());
  const std::string truncated = before.substr(0, before.size() / 2);
  WriteFileOrDie(entry, truncated);
  const ToolRun listing = Run({"history", "--plain"});
  const std::vector<std::string> lines = Lines(listing.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(std::regex_search(lines[1], std::regex(name + R"(  \(damaged: \d+ problems?\)$)")))
      << lines[1];
  EXPECT_EQ(lines[2].find("damaged"), std::string::npos) << "a clean entry is not marked";
  const ToolRun restore = Run({"restore", "1"});
  EXPECT_EQ(restore.exit_code, 0) << restore.err;
  EXPECT_TRUE(std::regex_match(restore.err,
                               std::regex("objtool: objects: restored, but the entry " + name +
                                          R"( is damaged \(\d+ problems? that objtool check finds\); )"
                                          "objtool restore \\d{8}T\\d{6}\\.\\d{6}Z undoes the restore\n")))
      << restore.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), truncated);
  // and undone
  EXPECT_EQ(Run({"restore", "1"}).exit_code, 0);
  EXPECT_EQ(ReadFileOrDie(kStoreName), before);
}

}  // namespace

namespace {

// The words of the "objtool restore ..." command at the end of a line,
// as the shell would split them (the tests' names need no quotes).
std::vector<std::string> PrintedRestore(const std::string& line) {
  std::smatch found;
  if (!std::regex_search(line, found, std::regex(R"(objtool (restore [^;\n]*?)( puts| gives|\n|$))")))
    return {};
  std::vector<std::string> words;
  std::istringstream split(found[1].str());
  for (std::string word; split >> word;) words.push_back(word);
  return words;
}

// A picture kept by a failed import: the command its line prints puts back
// exactly that picture, in its kind's place, whatever was kept after it
// and whatever an older entry holds the same bytes as.
TEST(KeptEntries, ThePrintedCommandRestoresExactlyThePictureItNames) {
  struct Case {
    const char* name;
    // the imports that fail, each into the kind named, of a picture all
    // of one colour; the store's folder "g" is missing while they run
    std::vector<std::pair<std::string, int>> failed;
    // what was kept before the imports, and what happens between the hint
    // and the command
    std::function<void()> before;
    std::function<void()> between;
    // the store the command of the import `hint` (an index in failed)
    // restores into, when it holds WorkedExample()
    size_t hint;
    StorePictures expected;
  };
  const StorePictures base = WorkedExample();
  auto with = [&](int kind, int colour) {
    StorePictures pictures = base;
    pictures[kind] = Filled(colour);
    return pictures;
  };
  const Case cases[] = {
      {"one PNG as wall, then as player: the first goes to the wall",
       {{"wall", 4}, {"player", 4}}, [] {}, [] {}, 0, with(0, 4)},
      {"one PNG as wall, then as player: the second goes to the player",
       {{"wall", 4}, {"player", 4}}, [] {}, [] {}, 1, with(2, 4)},
      {"a black player, the same bytes as an older store kept whole",
       {{"player", 0}}, [] {
         // a whole store of black pictures kept before: as the player's
         // picture kept in all three places
         Failure failure;
         ASSERT_TRUE(KeepStoreText("g/objects", HistoryReason::kBeforeSave,
                                   StoreText(StorePictures{}), &failure)) << failure;
       }, [] {}, 0, with(2, 0)},
      {"another editor keeps a picture and paints after the hint",
       {{"floor", 9}}, [] {}, [] {
         Failure failure;
         ASSERT_TRUE(KeepPicture("g/objects", 0, Filled(12), &failure)) << failure;
         UnsavedPicture other("g/objects");
         ASSERT_TRUE(other.Update(Filled(13), 2, &failure)) << failure;
         ASSERT_TRUE(other.Update(Filled(14), 2, &failure)) << failure;
       }, 0, with(1, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::vector<std::vector<std::string>> commands;
    c.before();
    for (const auto& [kind, colour] : c.failed) {
      WriteArgbPng("in.png", 16, 12, PictureArgb(Filled(colour), 1));
      const ToolRun run = RunTool({"import", kind, "in.png", "g/"}, dir.path());
      ASSERT_EQ(run.exit_code, 1);
      ASSERT_NE(run.err.find("; the picture is kept in the history: objtool restore "),
                std::string::npos) << run.err;
      commands.push_back(PrintedRestore(run.err));
      ASSERT_EQ(commands.back().size(), 3u) << run.err;
      // the entry by its stamp, and the store the user named
      EXPECT_TRUE(std::regex_match(commands.back()[1], std::regex(R"(\d{8}T\d{6}\.\d{6}Z)")));
      EXPECT_EQ(commands.back()[2], "g/objects");
    }
    c.between();
    ASSERT_EQ(mkdir("g", 0755), 0);
    WriteFileOrDie("g/objects", StoreText(base));
    const ToolRun run = RunTool(commands[c.hint], dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFileOrDie("g/objects"), StoreText(c.expected));
  }
}

// What a save replaced and what a restore replaced: the command printed
// after a save that dropped text, and after a restore of a damaged entry,
// names the entry that holds the old store, also after others were kept.
TEST(KeptEntries, TheOldStoreIsNamedByItsEntry) {
  ScopedTempDir dir;
  const std::string old = StoreText(WorkedExample()) + "trailing words\n";
  WriteFileOrDie("objects", old);
  WriteArgbPng("in.png", 16, 12, PictureArgb(Filled(4), 1));
  const ToolRun run = RunTool({"import", "wall", "in.png"}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> command = PrintedRestore(run.err);
  ASSERT_EQ(command.size(), 2u) << run.err;
  Failure failure;
  ASSERT_TRUE(KeepPicture("objects", 1, Filled(5), &failure)) << failure;
  EXPECT_EQ(RunTool(command, dir.path()).exit_code, 0);
  EXPECT_EQ(ReadFileOrDie("objects"), old);
}

}  // namespace
