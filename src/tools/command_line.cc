/*
 * Turns the argument words of a command into positional arguments and a map of options, guided by
 * the caller's option table. One pass goes from left to right, finds each option by its long name
 * or its letter, and stores it under the long name, so callers look it up one way. On an error the
 * parse stops at once, and what was gathered before stays in the result.
 */
#include "tools/command_line.h"

namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindLetter(const std::vector<OptionSpec>& options, char letter) {
  for (const OptionSpec& option : options) {
    // 0 marks an option without a short name and must never match a letter.
    if (option.letter != 0 && option.letter == letter) return &option;
  }
  return nullptr;
}

}  // namespace

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool ParseCommandArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                      CommandArgs* parsed, std::string* error) {
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      parsed->positional.push_back(arg);  // "-" alone is a file name too
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string shown;  // the option as the user wrote it, for messages
    std::string value;
    bool has_value = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // The first "=" splits, so "--name=a=b" gives the value "a=b"; without one, substr takes the
      // whole word.
      shown = arg.substr(0, equals);
      option = FindLong(options, shown.substr(2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        has_value = true;
      }
    } else {
      shown = arg.substr(0, 2);
      option = FindLetter(options, arg[1]);
      // The rest of the word is the value, so flags cannot be joined: "-ab" with a flag "a" is an
      // error.
      if (arg.size() > 2) {
        value = arg.substr(2);
        has_value = true;
      }
    }
    if (!option) {
      *error = "unknown option " + shown;
      return false;
    }
    if (!option->takes_value) {
      if (has_value) {
        *error = "option " + shown + " takes no value";
        return false;
      }
    } else if (!has_value) {
      if (i + 1 == args.size()) {
        *error = "option " + shown + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, even "--" or one with a dash.
      value = args[++i];
    }
    parsed->options[option->name] = value;
  }
  return true;
}
