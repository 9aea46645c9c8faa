#include "tools/git_operation.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

}  // namespace

GitOperation FindGitOperation() {
  GitOperation operation;
  const std::string git = GitFolder();
  if (!git.empty()) {
    for (const char* folder : {"/rebase-merge", "/rebase-apply"}) {
      const std::string rebase = git + folder;
      // rebase-apply without "rebasing" is git am's
      if (!IsFolder(rebase)) continue;
      if (std::strcmp(folder, "/rebase-apply") == 0 && !std::ifstream(rebase + "/rebasing")) continue;
      operation.kind = GitOperation::kRebase;
      operation.onto = Abbreviated(FirstLine(rebase + "/onto"));
      operation.branch = BranchName(FirstLine(rebase + "/head-name"));
      if (operation.branch == "detached HEAD") operation.branch.clear();
      operation.replayed = ReplayedCommit(LastCommand(rebase + "/done"));
      if (operation.replayed.empty()) operation.replayed = Abbreviated(FirstLine(rebase + "/original-commit"));
      return operation;
    }
  }
  if (!git.empty()) operation.kind = GitOperation::kPick;
  const char* action = std::getenv("GIT_REFLOG_ACTION");
  if (action && (std::strncmp(action, "merge", 5) == 0 || std::strncmp(action, "pull", 4) == 0)) {
    operation.kind = GitOperation::kMerge;
    // a merge names the branch it merges in GITHEAD_<commit>=<name>
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "GITHEAD_", 8) != 0) continue;
      const char* equals = std::strchr(*variable, '=');
      if (equals && operation.branch.empty()) operation.branch = equals + 1;
    }
  }
  return operation;
}
