#include "objtool/command_line.h"

#include "objtool/objtool_lines.h"

#include <getopt.h>

#include "objtool/suggestion.h"

namespace {

// Long options without a letter come back from getopt_long as this plus
// their index, above every character.
constexpr int kLongBase = 256;

// argv for getopt_long: a program name in front, writable copies after it.
class ArgVector {
 public:
  explicit ArgVector(const std::vector<std::string>& args) : storage_(args) {
    storage_.insert(storage_.begin(), "objtool");
    for (std::string& arg : storage_) pointers_.push_back(&arg[0]);
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// Starts getopt_long afresh: optind 0 makes it forget the state of an
// earlier parse, even one that stopped inside "-abc".
void ResetGetopt() {
  optind = 0;
  opterr = 0;
}

// The long options of `options` that `written` ("--ki" or "--ki=x") can
// mean: the exact one, or all that begin with it.
std::vector<std::string> LongMatches(const std::vector<OptionSpec>& options,
                                     const std::string& written) {
  const std::string name = written.substr(2, written.find('=') - 2);
  std::vector<std::string> matches;
  for (const OptionSpec& option : options) {
    if (option.name == name) return {option.name};
    if (option.name.compare(0, name.size(), name) == 0) matches.push_back(option.name);
  }
  return matches;
}

// Why getopt_long refused an option, in objtool's words.
std::string OptionError(int result, const std::vector<OptionSpec>& options, const char* written) {
  auto shown = [&](int code) {
    if (code >= kLongBase) return "--" + options[code - kLongBase].name;
    return std::string("-") + static_cast<char>(code);
  };
  if (result == ':') return "option " + shown(optopt) + " needs a value";
  if (optopt >= kLongBase) return "option " + shown(optopt) + " takes no value";
  if (optopt != 0) return "unknown option " + shown(optopt);
  const std::string arg = written ? written : "";
  const std::string name = arg.substr(0, arg.find('='));
  const std::vector<std::string> matches = LongMatches(options, arg);
  if (matches.size() < 2) {
    std::vector<std::string> known;
    for (const OptionSpec& option : options) known.push_back("--" + option.name);
    return "unknown option " + name + (name.compare(0, 2, "--") == 0 ? DidYouMean(name, known) : "");
  }
  std::string could;
  for (size_t i = 0; i < matches.size(); ++i) {
    could += (i == 0 ? "" : i + 1 == matches.size() ? " or " : ", ") + ("--" + matches[i]);
  }
  return "option " + name + " is ambiguous; it could be " + could;
}

// getopt_long's tables for `options`.
void BuildTables(const std::vector<OptionSpec>& options, const char* mode,
                 std::string* short_options, std::vector<struct option>* long_options) {
  *short_options = mode;
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& option = options[i];
    const int has_arg = option.takes_value ? required_argument : no_argument;
    long_options->push_back({option.name.c_str(), has_arg, nullptr, kLongBase + static_cast<int>(i)});
    if (option.letter != 0) {
      *short_options += option.letter;
      if (option.takes_value) *short_options += ':';
    }
  }
  long_options->push_back({nullptr, 0, nullptr, 0});
}

// The long name of the option that getopt_long returned as `code`.
const OptionSpec* Found(const std::vector<OptionSpec>& options, int code) {
  if (code >= kLongBase) return &options[code - kLongBase];
  for (const OptionSpec& option : options) {
    if (option.letter == code) return &option;
  }
  return nullptr;
}

}  // namespace

bool ParseCommandArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                      CommandArgs* parsed, std::string* error) {
  std::vector<OptionSpec> all = options;
  all.push_back({"help", 'h', false});
  all.push_back({"version", 0, false});
  std::string short_options;
  std::vector<struct option> long_options;
  // "-": arguments come back in order as code 1, so options may follow
  // them whatever POSIXLY_CORRECT says; ":": a missing value is ':'
  BuildTables(all, "-:", &short_options, &long_options);

  ArgVector argv(args);
  ResetGetopt();
  bool ok = true;
  for (;;) {
    const int code = getopt_long(argv.argc(), argv.argv(), short_options.c_str(),
                                 long_options.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      parsed->positional.push_back(optarg);
      continue;
    }
    const OptionSpec* option = code == '?' || code == ':' ? nullptr : Found(all, code);
    if (!option) {
      if (ok) *error = OptionError(code, all, argv.argv()[optind - 1]);
      ok = false;
      continue;
    }
    if (option->name == "help") {
      parsed->help = true;
    } else if (option->name == "version") {
      parsed->version = true;
    } else {
      parsed->options[option->name] = option->takes_value ? optarg : "";
    }
  }
  // everything after "--"
  for (int i = optind; i < argv.argc(); ++i) parsed->positional.push_back(argv.argv()[i]);
  return ok;
}

bool ParseLeadingOptions(const std::vector<std::string>& args, bool* help, bool* version,
                         size_t* command_at, std::string* error) {
  const std::vector<OptionSpec> options = {{"help", 'h', false}, {"version", 0, false}};
  std::string short_options;
  std::vector<struct option> long_options;
  // "+": stop at the command's name; its options are its own
  BuildTables(options, "+:", &short_options, &long_options);

  ArgVector argv(args);
  ResetGetopt();
  *help = false;
  *version = false;
  for (;;) {
    const int code = getopt_long(argv.argc(), argv.argv(), short_options.c_str(),
                                 long_options.data(), nullptr);
    if (code == -1) break;
    const OptionSpec* option = code == '?' || code == ':' ? nullptr : Found(options, code);
    if (!option) {
      *error = OptionError(code, options, argv.argv()[optind - 1]);
      return false;
    }
    (option->name == "help" ? *help : *version) = true;
  }
  *command_at = static_cast<size_t>(optind - 1);
  return true;
}

int Streams::Fail(const std::string& what) const {
  err << "objtool: " << what << '\n';
  return 1;
}

int Streams::FailOn(const std::string& file, const std::string& what) const {
  err << "objtool: " << ShownPath(file) << ": " << what << '\n';
  return 1;
}

int Streams::Fail(const Failure& failure) const {
  err << objtool::FailureLine(failure);
  return 1;
}

int Streams::FailOnStore(const Failure& failure) const {
  err << objtool::StoreFailureLine(command, failure);
  return 1;
}

int Streams::Usage(const std::string& what) const {
  err << objtool::UsageLine(command, what);
  return 2;
}
