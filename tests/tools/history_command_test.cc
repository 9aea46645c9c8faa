// objtool history and objtool restore as a program: the listing, the ways
// to name an entry, and the mistakes they refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/temp_dir.h"
#include "tools/tool_fixtures.h"

namespace {

ObjectImage Filled(int32_t value) {
  ObjectImage image;
  image.fill(value);
  return image;
}

// Text after the last newline is dropped: "a\nb" gives just "a", and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Each test starts with the wall as first written, the floor all 9 and the player all 2, over a
// history of three entries. The fills differ, so the store's content tells which entry a restore
// read.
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

  // Constructed before SetUp runs, so the bare kStoreName already lands in this folder.
  ScopedTempDir dir_;
  const StorePictures pictures_ = PalettePictures();
};

TEST_F(HistoryCommand, ListsNewestFirstWithHowEachDiffers) {
  const ToolRun run = Run({"history", "--plain"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // rfind from position 0 can match only there, which makes this a starts-with test; the rest of
  // the folder's name is left open.
  EXPECT_EQ(lines[0].rfind("History of " + dir_.File(kStoreName) + ", newest first, in " +
                               dir_.state() + "/objedit/history/objects-",
                           0),
            0u)
      << lines[0];
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
  const std::string name = R"(\d{8}T\d{6}\.\d{6}Z-)";
  // Entries are compared with the store as it is now, not with the next newer entry: entry 1
  // already has the floor of 9 and differs in the player alone, while entry 3 predates both
  // changes.
  const std::vector<std::string> patterns = {
      "  1  " + time + "  before save      differs: player       " + name + "before-save",
      "  2  " + time + "  discarded        in no kind now        " + name + "discarded",
      "  3  " + time + "  before save      differs: floor player " + name + "before-save",
  };
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(patterns[i]))) << lines[i + 1];
  }
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  // in colour by default
  const ToolRun coloured = Run({"history"});
  EXPECT_NE(coloured.out.find("\x1b[36mbefore save"), std::string::npos) << coloured.out;
}

TEST_F(HistoryCommand, RestoresByIndexOrFileNameAndCanBeUndone) {
  const std::vector<std::string> lines = SplitLines(Run({"history", "--plain"}).out);
  ASSERT_EQ(lines.size(), 4u);
  // The name is the last column, so it starts after the line's last space. Both names are taken
  // before the first restore, which adds an entry and so shifts the indexes.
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
  // Index 1 is the floor and 2 the player, which gives the store as SetUp left it.
  latest[1] = Filled(9);
  latest[2] = Filled(2);
  run = Run({"restore", "1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText(latest));
  // one picture only; a missing store is made again
  ASSERT_EQ(unlink(kStoreName), 0);
  run = Run({"restore", discarded, "--kind", "wall"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The wall takes the discarded picture; with no store to take the others from, floor and player
  // come out all 0.
  EXPECT_EQ(ReadFileOrDie(kStoreName), StoreText({Filled(3), ObjectImage{}, ObjectImage{}}));
}

TEST_F(HistoryCommand, MistakesAreRefusedWithOneLine) {
  const std::string before = ReadFileOrDie(kStoreName);
  // Status 1 goes with a well-formed request that the history cannot meet, such as entry 9 of
  // three, and 2 with arguments that have to change, such as entry 2 named without a kind.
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
       "with --kind K\n"},
      {{"restore", "1", "other"}, 1, "objtool: other: has no history to restore from\n"},
      {{"restore"}, 2,
       "objtool: restore: needs an entry: restore ENTRY (see objtool history); see objtool "
       "restore --help\n"},
      {{"restore", "1", "--kind", "roof"}, 2,
       "objtool: restore: unknown kind \"roof\"; the kinds are wall, floor and player; see "
       "objtool restore --help\n"},
      {{"history", "a", "b"}, 2,
       "objtool: history: too many arguments; see objtool history --help\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    // The cases share one store and history, so a refused command that wrote would also upset
    // those after it.
    EXPECT_EQ(ReadFileOrDie(kStoreName), before);
  }
  // Having no history is an error for restore but not for the listing, which answers on standard
  // output with status 0.
  const ToolRun empty = Run({"history", "other"});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "other has no history yet\n");
}

}  // namespace
