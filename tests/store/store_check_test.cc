// objtool check on store texts: each kind of problem on its line, and the
// verdict that only the editor's own text passes.
#include "store/store_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "objtool/tool_fixtures.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace {

// The worked example's 576 lines, without their newlines.
std::vector<std::string> ExampleLines() {
  std::vector<std::string> lines(kStoreIntegers, "0");
  lines[12] = "4";
  return lines;
}

// Every line gets its newline, the last one too, so a case about a missing final newline has to
// take it off the joined text itself.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The example with line `number` (from 1) replaced.
std::string WithLine(int number, const std::string& line) {
  std::vector<std::string> lines = ExampleLines();
  // `number` must lie within 1 to 576: nothing checks the index, and 0 would wrap around to one
  // far outside the vector.
  lines[number - 1] = line;
  return Joined(lines);
}

// The problems as "LINE: what".
std::vector<std::string> Listing(const StoreCheck& check) {
  // Only the problems that were kept show up here, in the order the check reports them.
  // `problem_count` can be larger and is compared on its own where that matters.
  std::vector<std::string> listing;
  for (const StoreProblem& problem : check.problems) {
    listing.push_back(std::to_string(problem.line) + ": " + problem.what);
  }
  return listing;
}

// `text` is a function, so a case can build its store in several steps and does so only when its
// turn comes. `expected` is the whole listing in order: a problem too many fails the case just as
// a missing one does.
struct ProblemCase {
  const char* name;
  std::function<std::string()> text;
  std::vector<std::string> expected;
};

// These are std::string and not literals because the cases append them to literals with +, which
// two plain char arrays do not allow.
const std::string kStops = "; the editor stops reading here";
const std::string kReads = " of the 576 values are read";

TEST(StoreCheck, FindsEachProblemOnItsLine) {
  // A case about the form of a number must still hold 576 values from 0 to 15, otherwise problems
  // of count or range would join its listing.
  const ProblemCase cases[] = {
      {"space after the number", [] { return WithLine(13, "4 "); },
       {"13: extra white space around the number"}},
      {"tab before the number", [] { return WithLine(5, "\t0"); },
       {"5: extra white space around the number"}},
      {"CR LF on one line", [] { return WithLine(7, "0\r"); },
       {"7: CR LF line end; the editor ends lines with LF only"}},
      {"two numbers on a line, one line fewer",
       [] {
         std::vector<std::string> lines = ExampleLines();
         lines[19] = "0 0";
         lines.erase(lines.begin() + 20);
         return Joined(lines);
       },
       {"20: 2 numbers on one line; the editor writes one per line"}},
      {"two numbers run together", [] {
         std::vector<std::string> lines = ExampleLines();
         // The minus sign starts a new number even without a space: this reads as 3 and then -2,
         // so the line has a problem of shape and its second value one of range.
         lines[19] = "3-2";
         lines.erase(lines.begin() + 20);
         return Joined(lines);
       },
       {"20: 2 numbers on one line; the editor writes one per line",
        "20: value -2 is outside 0 to 15"}},
      {"leading zeros", [] { return WithLine(30, "00"); },
       {"30: 00: leading zeros; the editor writes 0"}},
      {"plus sign", [] { return WithLine(13, "+4"); },
       {"13: +4: a plus sign; the editor writes 4"}},
      {"minus zero", [] { return WithLine(40, "-0"); },
       {"40: -0: a minus sign on 0; the editor writes 0"}},
      {"plus sign and leading zeros", [] { return WithLine(13, "+007"); },
       {"13: +007: a plus sign and leading zeros; the editor writes 7"}},
      {"text that is not a number", [] { return WithLine(100, "x"); },
       {"100: \"x\" is not a number" + kStops, "100: only 99" + kReads}},
      {"a lone minus sign", [] { return WithLine(13, "-"); },
       {"13: \"-\" is not a number" + kStops, "13: only 12" + kReads}},
      {"a number directly followed by letters", [] { return WithLine(13, "12abc"); },
       {"13: \"abc\" is not a number" + kStops, "13: only 13" + kReads}},
      {"a control character", [] { return WithLine(10, std::string("\x01z\"", 3)); },
       {"10: \"\\x01z\\\"\" is not a number" + kStops, "10: only 9" + kReads}},
      {"problems after the reading stopped",
       [] {
         std::vector<std::string> lines = ExampleLines();
         lines[99] = "x";
         lines[199] = "16";
         lines[299] = "y";
         return Joined(lines);
       },
       {"100: \"x\" is not a number" + kStops, "100: only 99" + kReads,
        "200: value 16 is outside 0 to 15", "300: \"y\" is not a number"}},
      {"a number too large for a cell", [] { return WithLine(50, "2147483648"); },
       {"50: 2147483648 is too large for a cell" + kStops, "50: only 49" + kReads}},
      {"values outside 0 to 15",
       [] {
         std::vector<std::string> lines = ExampleLines();
         lines[199] = "16";
         lines[249] = "-1";
         // The smallest 32-bit integer still fits a cell, so it is only out of range and the
         // reading goes on. The case above, 2147483648, is one more than the largest and stops it.
         lines[575] = "-2147483648";
         return Joined(lines);
       },
       {"200: value 16 is outside 0 to 15", "250: value -1 is outside 0 to 15",
        "576: value -2147483648 is outside 0 to 15"}},
      {"fewer than 576 values",
       [] {
         std::vector<std::string> lines = ExampleLines();
         lines.resize(300);
         return Joined(lines);
       },
       {"300: the file ends after 300 of the 576 values"}},
      {"an empty file", [] { return std::string(); },
       {"1: the file ends after 0 of the 576 values"}},
      {"a line after the 576th value", [] { return Joined(ExampleLines()) + "0\n"; },
       {"577: more lines after the 576th value; the editor never reads them and the next save "
        "drops them"}},
      {"empty lines after the 576th value", [] { return Joined(ExampleLines()) + "\n\n"; },
       {"577: more lines after the 576th value; the editor never reads them and the next save "
        "drops them"}},
      {"a number after the 576th value on its line", [] { return WithLine(576, "0 5"); },
       {"576: 2 numbers on one line; the editor writes one per line",
        "576: more text after the 576th value; the editor never reads it and the next save "
        "drops it"}},
      {"no final newline",
       [] {
         std::string text = Joined(ExampleLines());
         text.pop_back();
         return text;
       },
       {"576: no newline at the end of the file"}},
      {"an empty line",
       [] {
         std::vector<std::string> lines = ExampleLines();
         // An insertion at index 49 makes the empty line number 50 and moves the rest down. All
         // 576 values remain, now over 577 lines, and the last one is not taken for extra text.
         lines.insert(lines.begin() + 49, "");
         return Joined(lines);
       },
       {"50: empty line"}},
      {"a line of white space",
       [] {
         std::vector<std::string> lines = ExampleLines();
         // A line without any number gets its own message instead of the one about white space
         // around a number.
         lines.insert(lines.begin() + 59, " \t");
         return Joined(lines);
       },
       {"60: white space only"}},
      {"all values on one line",
       [] {
         std::string text;
         // The space goes between values only. One before the first value would add the problem of
         // extra white space.
         for (const std::string& line : ExampleLines()) text += (text.empty() ? "" : " ") + line;
         return text + "\n";
       },
       {"1: 576 numbers on one line; the editor writes one per line"}},
      {"several problems in line order",
       [] {
         std::vector<std::string> lines = ExampleLines();
         lines[2] = " 07";
         lines[99] = "20\r";
         lines.resize(200);
         std::string text = Joined(lines);
         text.pop_back();
         return text;
       },
       {"3: extra white space around the number", "3: 07: leading zeros; the editor writes 7",
        "100: CR LF line end; the editor ends lines with LF only",
        "100: value 20 is outside 0 to 15", "200: no newline at the end of the file",
        "200: the file ends after 200 of the 576 values"}},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreCheck check = CheckStoreText(c.text());
    EXPECT_EQ(Listing(check), c.expected);
    // Even a problem that leaves the values readable, such as a plus sign, denies the verdict.
    EXPECT_FALSE(check.clean);
  }
}

TEST(StoreCheck, PassesWhatTheEditorWrites) {
  EXPECT_TRUE(CheckStoreText(StoreText(WorkedExample())).clean);
  EXPECT_TRUE(CheckStoreText(StoreText(WorkedExample())).problems.empty());

  // a store written by the editor's own save, with every colour 0 to 15
  ScopedTempDir folder;
  const StorePictures pictures = PalettePictures();
  // The kinds are saved one after another into the same file. The comparison with the text of all
  // the pictures below therefore also fails if a later save loses an earlier kind.
  for (int kind = 0; kind < kKindCount; ++kind) {
    const SaveReport report =
        RewriteStoreAt(folder.File("objects"), static_cast<ObjectKind>(kind), pictures[kind]);
    // The failure is dereferenced only when the assertion fails, since the message after << is not
    // evaluated otherwise.
    ASSERT_TRUE(report.saved()) << *report.failure;
  }
  const std::string text = ReadFileOrDie(folder.File("objects"));
  ASSERT_EQ(text, StoreText(pictures));
  const StoreCheck check = CheckStoreText(text);
  EXPECT_TRUE(check.clean);
  EXPECT_EQ(Listing(check), std::vector<std::string>{});
}

TEST(StoreCheck, ValueOutsideTheColoursIsNotCleanThoughWrittenExactly) {
  StorePictures pictures = WorkedExample();
  pictures[2][CellIndex(15, 11)] = -1;
  const StoreCheck check = CheckStoreText(StoreText(pictures));
  EXPECT_FALSE(check.clean);
  EXPECT_EQ(Listing(check), std::vector<std::string>{"576: value -1 is outside 0 to 15"});
}

// A store with one byte changed: anything but a digit for a digit makes
// it a text the editor never writes, and the listing and the verdict agree
// whatever the change, so that nothing differs unreported.
TEST(StoreCheck, EveryByteChangeIsReported) {
  const std::string good = StoreText(PalettePictures());
  const char replacements[] = {' ', '\t', '\r', '\n', '+', '-', 'a', '\0', '0', '5'};
  // One-digit lines take two bytes, so in a run of them an odd step lands on a digit and on a
  // newline by turns. An even step would stay on one of the two.
  for (size_t position = 0; position < good.size(); position += 5) {
    for (char replacement : replacements) {
      // Putting in the same byte changes nothing, and the text would rightly pass as clean.
      if (good[position] == replacement) continue;
      std::string text = good;
      text[position] = replacement;
      const StoreCheck check = CheckStoreText(text);
      // A digit for a digit has no fixed verdict: 3 to 5 is still a valid store, while 12 to 02
      // has a leading zero and 15 to 55 is out of range. For these only the agreement of verdict
      // and listing is checked.
      const bool digit_for_digit = replacement >= '0' && replacement <= '9' &&
                                   good[position] >= '0' && good[position] <= '9';
      // The replacement is shown as its character code, so a newline reads as 10 and does not
      // break the trace.
      SCOPED_TRACE("byte " + std::to_string(position) + " -> " + std::to_string(replacement));
      if (!digit_for_digit) {
        EXPECT_FALSE(check.clean);
      }
      EXPECT_EQ(check.clean, check.problems.empty());
    }
  }
}

// Beyond the first problems only a count is kept, and a long word shows
// only its start: a check's output stays short whatever the file.
TEST(StoreCheck, KeepsTheFirstProblemsAndShortWords) {
  std::string xs;
  for (int i = 0; i < 1000; ++i) xs += "x\n";
  StoreCheck check = CheckStoreText(xs);
  // This has to be an ASSERT, because the code below indexes the list up to 99.
  ASSERT_EQ(check.problems.size(), kShownProblems);
  // "x" on line 1 stops the reading (two problems), then one per line
  EXPECT_EQ(check.problem_count, 1001u);
  EXPECT_EQ(check.problems[99].line, 99);
  EXPECT_FALSE(check.clean);

  const std::string digits(100000, '7');
  // Despite its length this is just the value 5, so only the leading zeros are reported and the
  // reading goes on. The number of digits alone must not count as too large.
  const std::string zeros = "0" + std::string(100000, '0') + "5";
  const std::string word = "abc" + std::string(100000, 'z');
  // The lambdas hold references to the long strings above, so they must be called while those are
  // in scope, as the loop below does.
  const ProblemCase cases[] = {
      {"a number too large, of 100000 digits", [&] { return WithLine(2, digits); },
       {"2: 777777777777777777777777... is too large for a cell" + kStops, "2: only 1" + kReads}},
      {"a value with 100000 leading zeros", [&] { return WithLine(2, zeros); },
       {"2: 000000000000000000000000...: leading zeros; the editor writes 5"}},
      {"a long word", [&] { return WithLine(2, word); },
       {"2: \"abczzzzzzzzzzzzzzzzzzzzz...\" is not a number" + kStops, "2: only 1" + kReads}},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Listing(CheckStoreText(c.text())), c.expected);
  }
}

// A line of many problems: the problems of its shape, found only at its
// end, still come first, and the count holds those not kept.
TEST(StoreCheck, OneLineOfManyProblems) {
  std::string line;
  // Each 99 has a space before it, so the line also begins with white space and earns that problem
  // once, not 500 times.
  for (int i = 0; i < 500; ++i) line += " 99";
  const StoreCheck check = CheckStoreText("x\n" + line + "\n");
  ASSERT_EQ(check.problems.size(), kShownProblems);
  EXPECT_EQ(check.problem_count, 2u + 2u + 500u);
  EXPECT_EQ(check.problems[2].what, "extra white space around the number");
  EXPECT_EQ(check.problems[3].what, "500 numbers on one line; the editor writes one per line");
  EXPECT_EQ(check.problems[4].what, "value 99 is outside 0 to 15");
  EXPECT_EQ(check.problems[99].line, 2);
}

}  // namespace
