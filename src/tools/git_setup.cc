#include "tools/git_setup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/byte_source.h"
#include "files/replace_file.h"
#include "tools/objtool.h"

extern char** environ;

const char* const kGitSetupHelp =
    "Usage: objtool git-setup [--write]\n"
    "Prints the shell commands that make git merge objedit's stores (files\n"
    "named \"objects\") with objtool merge and show their changes in git diff\n"
    "with objtool show --plain: a line of .gitattributes and three settings of\n"
    "the repository's configuration. Nothing is changed: run them, or pipe\n"
    "them to sh, in the repository. objtool must be on PATH wherever git runs.\n"
    "\n"
    "  -w, --write   make the changes in the git repository of the working\n"
    "                directory: the line is added to .gitattributes at its top\n"
    "                (unless there already) through a new file that replaces\n"
    "                the old, and the settings go into its own configuration\n"
    "                (.git/config), never the global one\n"
    "\n"
    "Exit status: 0 when printed or written, 1 when not in a git repository or\n"
    "a change failed, 2 for a usage error.\n";

namespace {

constexpr const char* kAttributesLine = "objects merge=objects diff=objects";

struct Setting {
  const char* name;
  const char* value;
};
const Setting kSettings[] = {
    {"merge.objects.name", "objedit store, cell by cell"},
    {"merge.objects.driver", "objtool merge %O %A %B %P"},
    {"diff.objects.textconv", "objtool show --plain"},
};

// Runs git with `args`; its standard output into *out (if given), its
// standard error to ours. True when it exits with 0; *error (if given) is
// errno when git could not be started, else 0.
bool RunGit(const std::vector<std::string>& args, std::string* out, int* error = nullptr) {
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  if (error) *error = 0;
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    if (error) *error = errno;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(output[0]);
  if (spawned != 0) {
    if (error) *error = spawned;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether `text` has `line` as one of its lines.
bool HasLine(const std::string& text, const std::string& line) {
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, end - at, line) == 0 && end - at == line.size()) return true;
    at = end + 1;
  }
  return false;
}

// Adds the attributes line to the file at `path` unless it holds it;
// *added says whether it did.
bool AddAttributes(const std::string& path, bool* added, Failure* failure) {
  std::string old;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists) {
    ByteSource in;
    if (!in.Open(path, failure)) return false;
    for (int c = in.Peek(); c >= 0; in.Skip(), c = in.Peek()) old += static_cast<char>(c);
    if (in.read_error() != 0) {
      *failure = MakeFailure(Step::kRead, path, in.read_error());
      return false;
    }
  }
  *added = !HasLine(old, kAttributesLine);
  if (!*added) return true;
  if (!old.empty() && old.back() != '\n') old += '\n';
  ReplaceOptions options;
  options.prefix = ".gitattributes.new-";
  options.keep = exists ? &st : nullptr;
  FileReplacement file;
  return file.Begin(path, path, options, failure) &&
         file.Write(old + kAttributesLine + "\n", failure) && file.Commit(failure);
}

// The line of the shell that sets one setting, the value in single quotes.
std::string ConfigLine(const Setting& setting) {
  return std::string("git config ") + setting.name + " '" + setting.value + "'\n";
}

}  // namespace

int RunGitSetup(const CommandArgs& args, const Streams& io) {
  if (!args.positional.empty()) return io.Usage("takes no arguments");
  if (!args.Has("write")) {
    io.out << "echo '" << kAttributesLine << "' >> \"$(git rev-parse --show-toplevel)/.gitattributes\"\n";
    for (const Setting& setting : kSettings) io.out << ConfigLine(setting);
    return kExitSuccess;
  }
  std::string top;
  int error = 0;
  if (!RunGit({"rev-parse", "--show-toplevel"}, &top, &error) || top.empty()) {
    if (error != 0) return io.Fail(std::string("cannot run git: ") + std::strerror(error));
    return io.Fail("git-setup --write works in a git repository, and this is none");
  }
  if (top.back() == '\n') top.pop_back();
  const std::string attributes = top + "/.gitattributes";
  bool added = false;
  Failure failure;
  if (!AddAttributes(attributes, &added, &failure)) return io.Fail(failure);
  io.out << attributes << (added ? ": added " : ": has already ") << kAttributesLine << '\n';
  for (const Setting& setting : kSettings) {
    if (!RunGit({"config", "--local", setting.name, setting.value}, nullptr)) {
      return io.Fail(std::string("git config ") + setting.name + " failed");
    }
    io.out << "set " << setting.name << " = " << setting.value << '\n';
  }
  return kExitSuccess;
}
