#include "objtool/suggestion.h"

#include <gtest/gtest.h>

namespace {

TEST(NearestName, OnlyANearNameIsSuggested) {
  const std::vector<std::string> commands = {"check", "show",    "export",  "import",
                                             "history", "restore", "palette", "help"};
  struct Case {
    const char* written;
    const char* nearest;
  } cases[] = {
      {"restor", "restore"},   // one letter missing
      {"exprot", "export"},    // two neighbours swapped
      {"shwo", "show"},
      {"imprt", "import"},
      {"chek", "check"},
      {"pallete", "palette"},  // two edits
      {"hist", "history"},     // a beginning
      {"helps", "help"},
      {"draw", ""},            // three edits from show
      {"x", ""},               // one letter is too short to guess from
      {"", ""},
      {"hel", "help"},         // help before history: one edit, not a beginning
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.written, commands), c.nearest) << c.written;
  }
  // a tie goes to the first name
  EXPECT_EQ(NearestName("sat", {"set", "sit"}), "set");
  EXPECT_EQ(DidYouMean("--kidn", {"--kind", "--help"}), " (did you mean '--kind'?)");
  EXPECT_EQ(DidYouMean("--colour", {"--kind", "--help"}), "");
}

}  // namespace
