// The arguments of one objtool command, parsed by the C library's
// getopt_long: combined short options ("-pk wall"), unambiguous
// abbreviations of long ones ("--kin wall"), "--name=value" and
// "--name value", options before or after the other arguments, and "--"
// before arguments that begin with a dash. "-" alone is an argument.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "files/failure.h"

struct OptionSpec {
  std::string name;  // long name, without "--"
  char letter;       // short name, or 0
  bool takes_value;
};

struct CommandArgs {
  std::vector<std::string> positional;
  // long name -> value ("" for a flag); the last of repeated options wins
  std::map<std::string, std::string> options;
  // --help (-h) or --version was given; every command takes both
  bool help = false;
  bool version = false;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// Parses every argument, also past a usage error, so that --help anywhere
// before "--" is seen. False with *error ("unknown option --x", ...) on the
// first usage error; parsed->help is set either way.
bool ParseCommandArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                      CommandArgs* parsed, std::string* error);

// What comes before the command's name: "--help", "-h", "--version" or an
// unknown option. Sets *command_at to the index of the first argument that
// is not an option (args.size() when there is none).
bool ParseLeadingOptions(const std::vector<std::string>& args, bool* help, bool* version,
                         size_t* command_at, std::string* error);

// Where a command's output and messages go.
struct Streams {
  std::ostream& out;
  std::ostream& err;
  const std::string& command;
  // whether standard output is a terminal, for show's colours
  bool output_is_terminal;

  // "objtool: what" on standard error; exit status 1.
  int Fail(const std::string& what) const;
  // "objtool: FILE: what" on standard error; exit status 1.
  int FailOn(const std::string& file, const std::string& what) const;
  // The failure's line on standard error; exit status 1.
  int Fail(const Failure& failure) const;
  // The line of a store this command could not read (StoreFailureLine) on
  // standard error; exit status 1.
  int FailOnStore(const Failure& failure) const;
  // "objtool: COMMAND: what; see objtool COMMAND --help"; exit status 2.
  int Usage(const std::string& what) const;
};

// One objtool command: a new command is one more entry in the table.
struct Command {
  const char* name;
  const char* help;
  std::vector<OptionSpec> options;
  std::function<int(const CommandArgs&, const Streams&)> run;
};
