// objtool's argument parsing over getopt_long: the forms a shell user types
// by reflex, and one line for each mistake.
#include "objtool/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// kind and kilo share "ki", so --ki fits both while --kin fits only kind. kilo's 0 leaves it
// without a short letter.
const std::vector<OptionSpec> kOptions = {
    {"kind", 'k', true}, {"kilo", 0, true}, {"plain", 'p', false}, {"output", 'o', true}};

// The parse as one line: the arguments, then each option=value in name order.
std::string Parsed(const Args& args, std::string* error) {
  CommandArgs parsed;
  // Callers reuse one string over several parses, so an empty error afterwards means that this
  // parse reported none.
  error->clear();
  const bool ok = ParseCommandArgs(args, kOptions, &parsed, error);
  // A failed parse still prints what it gathered, so a case can check what was kept before and
  // after the mistake.
  std::string text = ok ? "" : "error ";
  for (const std::string& arg : parsed.positional) text += "[" + arg + "]";
  // An option without a value shows as its name and a bare "=": -pk wall gives " kind=wall
  // plain=".
  for (const auto& option : parsed.options) text += " " + option.first + "=" + option.second;
  if (parsed.help) text += " help";
  if (parsed.version) text += " version";
  return text;
}

TEST(CommandLine, TheUsualForms) {
  struct Case {
    Args args;
    std::string parsed;
  } cases[] = {
      {{"a", "b"}, "[a][b]"},
      {{"-pk", "wall", "a"}, "[a] kind=wall plain="},
      {{"-pkwall"}, " kind=wall plain="},
      {{"--kin", "wall"}, " kind=wall"},
      {{"--kin=wall", "--pl"}, " kind=wall plain="},
      {{"a", "--kind", "floor", "b", "-p"}, "[a][b] kind=floor plain="},
      {{"-k", "wall", "--kind=floor"}, " kind=floor"},  // the last one wins
      {{"--", "-p", "--kind"}, "[-p][--kind]"},
      {{"-", "-o", "-"}, "[-] output=-"},
      {{"-o", "--help"}, " output=--help"},  // a value, not an option
      {{"--kilo", ""}, " kilo="},
      {{"--he"}, " help"},
      {{"--version", "a"}, "[a] version"},
      {{"-ph"}, " plain= help"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The failure message reads args[0], so each case here needs at least one argument.
    EXPECT_EQ(Parsed(c.args, &error), c.parsed) << c.args[0];
    EXPECT_EQ(error, "");
  }
}

TEST(CommandLine, EachMistakeInOneLine) {
  struct Case {
    Args args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1", "a"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-px"}, "unknown option -x"},
      {{"--ki", "wall"}, "option --ki is ambiguous; it could be --kind or --kilo"},
      {{"--kind"}, "option --kind needs a value"},
      {{"a", "-k"}, "option -k needs a value"},
      {{"--plain=yes"}, "option --plain takes no value"},
      {{"--pla=yes"}, "option --plain takes no value"},
      {{"-x", "--bogus"}, "unknown option -x"},  // the first mistake is told
  };
  for (const Case& c : cases) {
    std::string error;
    const std::string parsed = Parsed(c.args, &error);
    // rfind from position 0 can match only at the start, so 0 means the text begins with "error".
    EXPECT_EQ(parsed.rfind("error", 0), 0u) << c.args[0] << ": " << parsed;
    EXPECT_EQ(error, c.error) << c.args[0];
  }
  // --help anywhere before "--" is still seen past a mistake
  std::string error;
  EXPECT_EQ(Parsed({"--bogus", "a", "--help"}, &error), "error [a] help");
  EXPECT_EQ(Parsed({"--bogus", "--", "--help"}, &error), "error [--help]");
}

// getopt_long keeps its place in globals: a parse that stopped inside
// "-pxk" must not leak into the next one.
TEST(CommandLine, EachParseStartsAfresh) {
  std::string error;
  // p is recorded before x fails, and k leaves no trace. Of the two spaces, one ends "error " and
  // the other begins " plain=".
  EXPECT_EQ(Parsed({"-pxk"}, &error), "error  plain=");
  EXPECT_EQ(Parsed({"-k", "wall"}, &error), " kind=wall");
  EXPECT_EQ(error, "");
  EXPECT_EQ(Parsed({"a", "-p"}, &error), "[a] plain=");
}

// command_at is the index where the command's own arguments begin: 0 for "show --help", whose
// --help is left to the command, and 1 for "-- show", as the "--" is passed over. With no command
// it equals the argument count.
TEST(CommandLine, LeadingOptionsStopAtTheCommand) {
  struct Case {
    Args args;
    bool ok;
    bool help;
    bool version;
    size_t command_at;
  } cases[] = {
      {{"show", "--help"}, true, false, false, 0},
      {{"--help"}, true, true, false, 1},
      {{"-h", "show"}, true, true, false, 1},
      {{"--vers"}, true, false, true, 1},
      {{"--", "show"}, true, false, false, 1},
      {{}, true, false, false, 0},
      {{"--verbose", "show"}, false, false, false, 0},
  };
  for (const Case& c : cases) {
    // The outputs start at values no successful case expects together, so a parse that leaves them
    // unwritten fails the checks below.
    bool help = true;
    bool version = true;
    size_t at = 99;
    std::string error;
    // No args[0] in these messages, since one case has no arguments.
    EXPECT_EQ(ParseLeadingOptions(c.args, &help, &version, &at, &error), c.ok);
    // After a mistake only the error is checked; the last row's help, version and command_at are
    // fillers.
    if (!c.ok) {
      EXPECT_EQ(error, "unknown option --verbose");
      continue;
    }
    EXPECT_EQ(help, c.help);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(at, c.command_at);
  }
}

}  // namespace
