/*
 * Picks the command named on the line and runs it with its parsed arguments. RunObjtool first
 * takes the options that stand before the command, then looks the name up in the table that
 * Commands() builds, parses the rest with that row's options and calls its function. RunHelp and
 * the suggestions for a mistyped name read the same table, so a new row is at once runnable, has
 * its --help and can be suggested. The overview text, however, is written by hand and has to be
 * extended separately. Usage errors end in kExitUsage, while the other exit statuses come from the
 * command itself.
 */
#include "objtool/objtool.h"

#include "objtool/check_command.h"
#include "objtool/command_line.h"
#include "objtool/diff_command.h"
#include "objtool/export_command.h"
#include "objtool/git/git_setup.h"
#include "objtool/git/merge_command.h"
#include "objtool/history_command.h"
#include "objtool/import_command.h"
#include "objtool/level_command.h"
#include "objtool/objtool_lines.h"
#include "objtool/palette_command.h"
#include "objtool/show_command.h"
#include "objtool/suggestion.h"

namespace {

// ---------------------------------------------------------------- help

constexpr const char* kOverviewHelp =
    "Usage: objtool COMMAND [ARGUMENTS]\n"
    "Checks, shows, exports and imports the pictures of objedit's store: the\n"
    "file \"objects\" with the wall, floor and player pictures.\n"
    "\n"
    "Commands:\n"
    "  check [FILE...]                        report every problem of the stores\n"
    "  show [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "                                         draw the pictures in the terminal\n"
    "  export [FILE] -o OUT.png [--kind K] [--scale N] [--json FILE.json]\n"
    "         [--transparent COLOUR]          write the pictures as a PNG image\n"
    "  import KIND|all IN.png [FILE] [--scale N] [--nearest]\n"
    "         [--transparent COLOUR]          put a PNG picture in KIND's place,\n"
    "                                         or a sheet of all three in theirs\n"
    "  history [FILE] [--plain] [--color WHEN]\n"
    "                                         list the stores and pictures kept\n"
    "  restore ENTRY [FILE] [--kind K] [--plain] [--color WHEN]\n"
    "                                         put one of them back\n"
    "  palette [--format gpl|hex]             write the 16 colours for other editors\n"
    "  diff OLD NEW [--plain] [--color WHEN]  show the cells two stores differ in\n"
    "  merge BASE OURS THEIRS [PATH] [--plain] [--color WHEN]\n"
    "                                         merge two stores cell by cell, as\n"
    "                                         git's merge driver\n"
    "  git-setup [--write]                    print or make git's settings for them\n"
    "  level [FILE] [--map MAP] [-o OUT.png] [--scale N] [--transparent COLOUR]\n"
    "        [--follow]                       draw the pictures together as a level,\n"
    "                                         again at every stroke with --follow\n"
    "  help [COMMAND]                         tell more about objtool or a command\n"
    "\n"
    "FILE is \"objects\" in the working directory unless given, and a folder\n"
    "(or a name ending in \"/\") means \"objects\" in it, as for objedit; check,\n"
    "show and export also read \"-\" (standard input), a pipe or a FIFO, and so\n"
    "does import for its image. A kind is wall, floor or player. \"objtool help\n"
    "COMMAND\" or \"objtool COMMAND --help\" tells more about a command.\n"
    "\n"
    "Options may come before or after the other arguments, short ones together\n"
    "(-pk wall), long ones shortened while they stay unambiguous (--kin wall),\n"
    "with their value as --name=value or --name value; after \"--\" every\n"
    "argument is a file name.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

constexpr const char* kHelpHelp =
    "Usage: objtool help [COMMAND]\n"
    "Shows what objtool --help shows, or with a COMMAND what objtool COMMAND\n"
    "--help shows.\n";

// ---------------------------------------------------------------- the table

// the options several commands take alike
const OptionSpec kKindOption{"kind", 'k', true};
const OptionSpec kScaleOption{"scale", 's', true};
const OptionSpec kPlainOption{"plain", 'p', false};
const OptionSpec kColorOption{"color", 0, true};

// Declared ahead because the table points to RunHelp and RunHelp in turn reads the table.
int RunHelp(const CommandArgs& args, const Streams& io);

// A row holds the name, the help text, the accepted options and the function to run. The table is
// built at the first call, which comes from RunObjtool after main has started; by then
// kLevelOptions, a vector constructed at startup in another source file, is ready to be used. The
// row order is also the order in which CommandNames lists the names. The parser accepts merge's
// virtual-base option although the overview text does not mention it.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"check", kCheckHelp, {}, RunCheck},
      {"show", kShowHelp, {kKindOption, kPlainOption, kColorOption}, RunShow},
      {"export", kExportHelp,
       {{"output", 'o', true}, kKindOption, kScaleOption, {"json", 0, true},
        {"transparent", 't', true}},
       RunExport},
      {"import", kImportHelp,
       {kScaleOption, {"nearest", 'n', false}, {"transparent", 't', true}}, RunImport},
      {"history", kHistoryHelp, {kPlainOption, kColorOption}, RunHistoryCommand},
      {"restore", kRestoreHelp, {kKindOption, kPlainOption, kColorOption}, RunRestoreCommand},
      {"palette", kPaletteHelp, {{"format", 'f', true}}, RunPaletteCommand},
      {"diff", kDiffHelp, {kPlainOption, kColorOption}, RunDiff},
      {"merge", kMergeHelp, {kPlainOption, kColorOption, {"virtual-base", 0, false}}, RunMerge},
      {"git-setup", kGitSetupHelp, {{"write", 'w', false}}, RunGitSetup},
      {"level", kLevelHelp, kLevelOptions, RunLevel},
      {"help", kHelpHelp, {}, RunHelp},
  };
  return commands;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Command& command : Commands()) names.push_back(command.name);
  return names;
}

// "objtool help COMMAND" is "objtool COMMAND --help".
int RunHelp(const CommandArgs& args, const Streams& io) {
  // At most one name is taken. "objtool help level" prints the level row's text, and "objtool help
  // help" works too, as help has a row of its own.
  if (args.positional.size() > 1) return io.Usage("too many arguments");
  if (args.positional.empty()) {
    io.out << kOverviewHelp;
    return kExitSuccess;
  }
  const std::string& name = args.positional[0];
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    io.out << command.help;
    return kExitSuccess;
  }
  // Reached when no row matched, so the suggestion is made from the full list of names.
  return io.Usage("unknown command \"" + name + "\"" + DidYouMean(name, CommandNames()));
}

}  // namespace

int RunObjtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool output_is_terminal) {
  bool help = false;
  bool version = false;
  size_t at = 0;
  std::string error;
  // On success `at` is the index of the command's name, or args.size() when no command follows the
  // leading options.
  if (!ParseLeadingOptions(args, &help, &version, &at, &error)) {
    err << objtool::UsageLine("", error);
    return kExitUsage;
  }
  if (help || version) {
    // Help wins when both were given. The version branch is made a std::string so that the newline
    // can be appended, and the help text is converted to match.
    out << (help ? kOverviewHelp : std::string(kObjtoolVersion) + "\n");
    return kExitSuccess;
  }
  if (at == args.size()) {
    err << objtool::UsageLine("", "no command given");
    return kExitUsage;
  }
  const std::string& name = args[at];
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    // Begins after the command's name, so "objtool level -p" hands "-p" to the parser. When the
    // name is the last argument the range is empty.
    const std::vector<std::string> rest(args.begin() + at + 1, args.end());
    const Streams io{out, err, name, output_is_terminal};
    CommandArgs parsed;
    // The outcome is kept in `ok` and not acted on at once, so that a help option recorded in
    // `parsed` is honoured even when another argument is wrong.
    const bool ok = ParseCommandArgs(rest, command.options, &parsed, &error);
    // help wins over anything else on the line
    if (parsed.help) {
      out << command.help;
      return kExitSuccess;
    }
    if (!ok) return io.Usage(error);
    // Unlike help, the version is printed only when the whole line parsed without an error.
    if (parsed.version) {
      out << kObjtoolVersion << '\n';
      return kExitSuccess;
    }
    return command.run(parsed, io);
  }
  err << objtool::UsageLine("", "unknown command \"" + name + "\"" + DidYouMean(name, CommandNames()));
  return kExitUsage;
}
