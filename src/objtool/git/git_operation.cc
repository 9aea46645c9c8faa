#include "objtool/git/git_operation.h"

#include "store/store_in_git.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

// The first line of the file at `path`, "" when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The last line of the file at `path` that is neither empty nor a comment.
std::string LastCommand(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') last = line;
  }
  return last;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Abbreviated(const std::string& commit) { return commit.substr(0, 7); }

std::string BranchName(const std::string& ref) {
  const std::string heads = "refs/heads/";
  return ref.compare(0, heads.size(), heads) == 0 ? ref.substr(heads.size()) : ref;
}

// The git folder of the working directory: $GIT_DIR, ./.git, or the folder
// a ./.git file points to (a linked worktree, a submodule).
std::string GitFolder() {
  const char* set = std::getenv("GIT_DIR");
  if (set && *set) return set;
  if (IsFolder(".git")) return ".git";
  const std::string pointer = FirstLine(".git");
  const std::string prefix = "gitdir: ";
  if (pointer.compare(0, prefix.size(), prefix) == 0) return pointer.substr(prefix.size());
  return "";
}

// The commit of a todo line such as "pick d7627bb... subject", abbreviated,
// with its subject.
std::string ReplayedCommit(const std::string& command) {
  std::istringstream words(command);
  std::string verb, commit;
  words >> verb >> commit;
  if (commit.empty()) return "";
  std::string subject;
  std::getline(words, subject);
  const size_t start = subject.find_first_not_of(' ');
  subject = start == std::string::npos ? "" : subject.substr(start);
  return Abbreviated(commit) + (subject.empty() ? "" : " " + subject);
}

// ---------------------------------------------------------------- git's command line

// The arguments of the process `pid`, none when they cannot be read.
std::vector<std::string> CommandLineOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

// The parent of the process `pid`, 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  const std::string stat = FirstLine("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ppid ...", the name possibly holding ") "
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream rest(stat.substr(name_end + 1));
  std::string state;
  long parent = 0;
  rest >> state >> parent;
  return static_cast<pid_t>(parent);
}

// The git command that runs this driver: the arguments of the nearest
// process above this one that is git, from its command's name on (global
// options such as -C DIR left out); none when there is none.
std::vector<std::string> GitCommand() {
  pid_t pid = getppid();
  for (int level = 0; level < 6 && pid > 1; ++level, pid = ParentOf(pid)) {
    const std::vector<std::string> args = CommandLineOf(pid);
    if (args.empty()) continue;
    const std::string& program = args[0];
    const size_t slash = program.rfind('/');
    if (program.substr(slash == std::string::npos ? 0 : slash + 1) != "git") continue;
    for (size_t at = 1; at < args.size(); ++at) {
      if (args[at] == "-C" || args[at] == "-c") {
        ++at;
      } else if (args[at].empty() || args[at][0] != '-') {
        return std::vector<std::string>(args.begin() + static_cast<long>(at), args.end());
      }
    }
    return {};
  }
  return {};
}

// The arguments after the command's name that are not options.
std::vector<std::string> Operands(const std::vector<std::string>& command) {
  std::vector<std::string> operands;
  for (size_t at = 1; at < command.size(); ++at) {
    if (command[at] == "--") break;
    if (!command[at].empty() && command[at][0] != '-') operands.push_back(command[at]);
  }
  return operands;
}

bool Holds(const std::vector<std::string>& command, const char* word) {
  for (size_t at = 1; at < command.size(); ++at) {
    if (command[at] == word) return true;
  }
  return false;
}

// `path` without "./" parts and a trailing slash.
std::string Tidy(std::string path) {
  while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
  for (size_t at; (at = path.find("/./")) != std::string::npos;) path.erase(at, 2);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path == "." ? "" : path;
}

// Whether git checkout -m names the store (or a folder holding it) as a
// path, which redoes the merge in progress, rather than a branch: the
// operands after "--", or one that, from the folder git was started in
// (GIT_PREFIX), is the store's path or a folder of it.
bool NamesPath(const std::vector<std::string>& command, const std::string& store) {
  if (Holds(command, "--")) return true;
  const char* prefix = std::getenv("GIT_PREFIX");
  for (const std::string& operand : Operands(command)) {
    const std::string path = Tidy(std::string(prefix ? prefix : "") + operand);
    if (path.empty() || path == store || store.compare(0, path.size() + 1, path + "/") == 0) return true;
  }
  return false;
}

}  // namespace

GitOperation FindGitOperation(const std::string& store) {
  GitOperation operation;
  const std::string git = GitFolder();
  const std::vector<std::string> command = GitCommand();
  const std::string name = command.empty() ? "" : command[0];
  const std::vector<std::string> operands = Operands(command);
  if (!git.empty()) {
    for (const char* folder : {"/rebase-merge", "/rebase-apply"}) {
      const std::string rebase = git + folder;
      if (!IsFolder(rebase)) continue;
      // rebase-apply without "rebasing" is git am's
      if (std::strcmp(folder, "/rebase-apply") == 0 && !std::ifstream(rebase + "/rebasing")) {
        operation.kind = GitOperation::kApply;
        return operation;
      }
      operation.kind = GitOperation::kRebase;
      operation.onto = Abbreviated(FirstLine(rebase + "/onto"));
      operation.branch = BranchName(FirstLine(rebase + "/head-name"));
      if (operation.branch == "detached HEAD") operation.branch.clear();
      const std::string done = LastCommand(rebase + "/done");
      operation.replayed = ReplayedCommit(done);
      std::istringstream words(done);
      std::string verb;
      words >> verb >> operation.theirs;
      if (operation.replayed.empty()) operation.replayed = Abbreviated(FirstLine(rebase + "/original-commit"));
      return operation;
    }
  }
  // no work tree: git runs the driver in the git folder of a bare
  // repository; and where no process's command line can be read, a merge
  // that writes the work tree is told by the index's lock it holds
  const bool bare = std::getenv("GIT_DIR") && !std::getenv("GIT_WORK_TREE") && !Exists(".git");
  const bool unlocked = !Exists("/proc/self/cmdline") && !git.empty() && !Exists(git + "/index.lock");
  if (bare || name == "merge-tree" || unlocked) {
    operation.kind = GitOperation::kServer;
    operation.command = name.empty() ? "" : "git " + name;
    if (name == "merge-tree" && operands.size() >= 2) {
      // --write-tree BRANCH1 BRANCH2, or the old BASE BRANCH1 BRANCH2
      operation.ours = operands[operands.size() == 3 ? 1 : 0];
      operation.branch = operation.theirs = operands[operands.size() == 3 ? 2 : 1];
    }
    return operation;
  }
  const char* action = std::getenv("GIT_REFLOG_ACTION");
  const bool merge_action =
      action && (std::strncmp(action, "merge", 5) == 0 || std::strncmp(action, "pull", 4) == 0);
  if (name == "merge" || name == "pull" || (command.empty() && merge_action)) {
    operation.kind = GitOperation::kMerge;
    // a merge names the branch it merges in GITHEAD_<commit>=<name>
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "GITHEAD_", 8) != 0) continue;
      const char* equals = std::strchr(*variable, '=');
      if (equals && operation.branch.empty()) {
        operation.branch = equals + 1;
        operation.theirs.assign(*variable + 8, static_cast<size_t>(equals - (*variable + 8)));
      }
    }
  } else if (name == "cherry-pick" || name == "revert") {
    operation.kind = name == "revert" ? GitOperation::kRevert : GitOperation::kPick;
    if (operands.size() == 1) operation.commit = operation.theirs = operands[0];
  } else if (name == "stash") {
    operation.kind = GitOperation::kStash;
  } else if (name == "am") {
    operation.kind = GitOperation::kApply;
  } else if ((name == "checkout" || name == "switch") &&
             (Holds(command, "-m") || Holds(command, "--merge"))) {
    if (name == "checkout" && NamesPath(command, store)) {
      operation.kind = GitOperation::kRedo;
    } else {
      operation.kind = GitOperation::kSwitch;
      if (!operands.empty()) operation.branch = operands[0];
    }
  }
  return operation;
}

bool BaseHoldsStore(const GitOperation& operation, const std::string& path, bool* known) {
  *known = false;
  const auto holds = [&path](const std::string& commit) {
    return RunGit({"cat-file", "-e", commit + ":" + path}, nullptr);
  };
  // the merge bases of a merge: a store in any of them is a base
  const auto in_merge_bases = [&](const std::string& ours) {
    std::string bases;
    if (!RunGit({"merge-base", "--all", ours, operation.theirs}, &bases)) return false;
    *known = true;
    std::istringstream lines(bases);
    for (std::string base; std::getline(lines, base);) {
      if (holds(base)) return true;
    }
    return false;
  };
  switch (operation.kind) {
    case GitOperation::kMerge:
      if (operation.theirs.empty()) return false;
      return in_merge_bases("HEAD");
    case GitOperation::kServer:
      if (operation.theirs.empty() || operation.ours.empty()) return false;
      return in_merge_bases(operation.ours);
    case GitOperation::kPick:
    case GitOperation::kRebase: {
      // the commit's parent, or none for a commit that has none
      if (operation.theirs.empty()) return false;
      if (!RunGit({"rev-parse", "--verify", "-q", operation.theirs + "^{commit}"}, nullptr)) return false;
      *known = true;
      return RunGit({"rev-parse", "--verify", "-q", operation.theirs + "^"}, nullptr) &&
             holds(operation.theirs + "^");
    }
    case GitOperation::kRevert:
      if (operation.theirs.empty()) return false;
      if (!RunGit({"rev-parse", "--verify", "-q", operation.theirs + "^{commit}"}, nullptr)) return false;
      *known = true;
      return holds(operation.theirs);
    case GitOperation::kSwitch:
      *known = true;
      return holds("HEAD");
    default:
      return false;
  }
}
