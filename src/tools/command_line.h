// The arguments of one objtool command: options in any place, in the forms
// "--name value", "--name=value", "-x value" and "-xvalue", and "--" before
// arguments that begin with a dash.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
  std::string name;     // long name, without "--"
  char letter;          // short name, or 0
  bool takes_value;
};

struct CommandArgs {
  std::vector<std::string> positional;
  // long name -> value ("" for a flag); the last of repeated options wins
  std::map<std::string, std::string> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// True when "--help" or "-h" comes before any "--".
bool AsksForHelp(const std::vector<std::string>& args);

// False with *error ("unknown option --x", ...) on a usage error.
bool ParseCommandArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                      CommandArgs* parsed, std::string* error);
