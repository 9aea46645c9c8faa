#include "store/store_in_git.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "store/store_history.h"
#include "store/store_paths.h"

extern char** environ;

bool RunGit(const std::vector<std::string>& args, std::string* out, int* error) {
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

namespace {

// ---------------------------------------------------------------- files

bool Exists(const std::string& path, bool* folder = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (folder) *folder = S_ISDIR(st.st_mode);
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The whole file, "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FirstLine(const std::string& path) {
  const std::string text = FileText(path);
  return text.substr(0, text.find_first_of("\r\n"));
}

// `path` made absolute against `folder` unless it is.
std::string Against(const std::string& folder, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

// The absolute real path of a folder, "" when it cannot be had.
std::string RealFolder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return "";
  std::string result = real;
  free(real);
  return result;
}

// ---------------------------------------------------------------- the work tree

struct WorkTree {
  std::string top;     // the folder holding .git
  std::string common;  // the repository's own git folder, where config and info/ are
};

// The work tree that holds the folder `folder` (absolute): the nearest
// folder upwards with a .git folder, or a .git file pointing to one.
bool FindWorkTree(const std::string& folder, WorkTree* tree) {
  for (std::string at = folder;;) {
    const std::string dot_git = (at == "/" ? "" : at) + "/.git";
    bool is_folder = false;
    if (Exists(dot_git, &is_folder)) {
      std::string git = dot_git;
      if (!is_folder) {
        const std::string pointer = FirstLine(dot_git);
        const std::string prefix = "gitdir: ";
        if (pointer.compare(0, prefix.size(), prefix) != 0) return false;
        git = Against(at, pointer.substr(prefix.size()));
      }
      tree->top = at;
      // a linked work tree keeps its configuration in the common folder
      const std::string common = FirstLine(git + "/commondir");
      tree->common = common.empty() ? git : Against(git, common);
      return true;
    }
    if (at == "/" || at.empty()) return false;
    const size_t slash = at.rfind('/');
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
}

// ---------------------------------------------------------------- attributes

// Whether a .gitattributes pattern matches `path`, the file's path from
// the folder of the attributes file, as git matches it: a pattern without
// a slash matches the last part at any depth, one with a slash the whole
// path; a leading "**/" matches any folders.
bool PatternMatches(std::string pattern, const std::string& path) {
  if (pattern.empty()) return false;
  if (pattern.find('/') == std::string::npos) {
    const std::string base = path.substr(path.rfind('/') + 1);
    return fnmatch(pattern.c_str(), base.c_str(), 0) == 0;
  }
  if (pattern[0] == '/') pattern.erase(0, 1);
  if (fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0) return true;
  if (pattern.compare(0, 3, "**/") != 0) return false;
  const std::string rest = pattern.substr(3);
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (fnmatch(rest.c_str(), path.c_str() + slash + 1, FNM_PATHNAME) == 0) return true;
  }
  return false;
}

// The merge attribute of a file, with the line that decided it.
struct MergeAttribute {
  std::string value;  // "set", "unset", "" (unspecified) or the driver's name
  std::string file;   // the attributes file of the line that decided it, "" for none
  int line = 0;
  std::string text;
};

// Applies the lines of the attributes file `file` to the merge attribute
// of `path` (from the file's folder): the last line that matches and says
// anything of merge decides.
void ApplyAttributes(const std::string& file, const std::string& path, MergeAttribute* merge) {
  std::istringstream lines(FileText(file));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::istringstream words(line);
    std::string pattern;
    if (!(words >> pattern) || pattern[0] == '#' || pattern[0] == '"' ||
        pattern.compare(0, 6, "[attr]") == 0 || !PatternMatches(pattern, path)) {
      continue;
    }
    const std::string before = merge->value;
    bool said = false;
    for (std::string word; words >> word;) {
      if (word == "merge") merge->value = "set";
      else if (word == "-merge" || word == "binary") merge->value = "unset";
      else if (word == "!merge") merge->value = "";
      else if (word.compare(0, 6, "merge=") == 0) merge->value = word.substr(6);
      else continue;
      said = true;
    }
    if (!said) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    *merge = MergeAttribute{merge->value, file, number, line};
  }
}

// The merge attribute of `relative` (from the top), read from the
// .gitattributes of the top and of each folder down to the file's, then
// from info/attributes, each over the one before. git reads no
// .gitattributes that is a link.
MergeAttribute MergeAttributeOf(const WorkTree& tree, const std::string& relative) {
  MergeAttribute merge;
  std::string folder;  // from the top, "" for the top itself
  for (size_t at = 0;;) {
    const std::string file = tree.top + (folder.empty() ? "" : "/" + folder) + "/.gitattributes";
    if (!IsLink(file)) ApplyAttributes(file, relative.substr(folder.empty() ? 0 : folder.size() + 1), &merge);
    const size_t slash = relative.find('/', at);
    if (slash == std::string::npos) break;
    folder = relative.substr(0, slash);
    at = slash + 1;
  }
  ApplyAttributes(tree.common + "/info/attributes", relative, &merge);
  return merge;
}

// ---------------------------------------------------------------- configuration

// What git's configuration files say of the driver.
struct DriverConfig {
  bool defined = false;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ReadConfig(const std::string& text, DriverConfig* config) {
  std::istringstream lines(text);
  bool in_driver = false;
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == ';') continue;
    if (line[start] == '[') {
      const std::string header = line.substr(start, line.find(']', start) - start + 1);
      const std::string lower = Lower(header);
      // [merge "objects"], or the old [merge.objects]
      in_driver = (lower.compare(0, 6, "[merge") == 0 &&
                   header.find("\"objects\"") != std::string::npos) ||
                  lower == "[merge.objects]";
      continue;
    }
    if (!in_driver) continue;
    const std::string key = Lower(line.substr(start, line.find_first_of(" \t=", start) - start));
    if (key == "driver") config->defined = true;
  }
}

// The configuration files git reads: the system's, the user's, the
// repository's.
DriverConfig ReadDriverConfig(const WorkTree& tree) {
  DriverConfig config;
  const char* nosystem = std::getenv("GIT_CONFIG_NOSYSTEM");
  if (!nosystem || !*nosystem || std::strcmp(nosystem, "0") == 0 || Lower(nosystem) == "false") {
    const char* system = std::getenv("GIT_CONFIG_SYSTEM");
    ReadConfig(FileText(system && *system ? system : "/etc/gitconfig"), &config);
  }
  const char* global = std::getenv("GIT_CONFIG_GLOBAL");
  if (global && *global) {
    ReadConfig(FileText(global), &config);
  } else {
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) ReadConfig(FileText(std::string(xdg) + "/git/config"), &config);
    else if (home && *home) ReadConfig(FileText(std::string(home) + "/.config/git/config"), &config);
    if (home && *home) ReadConfig(FileText(std::string(home) + "/.gitconfig"), &config);
  }
  ReadConfig(FileText(tree.common + "/config"), &config);
  return config;
}

// ---------------------------------------------------------------- told once

// The file that records each state told, one line each, beside the
// histories in objedit's state folder; "" when there is none.
std::string ToldFile() {
  std::string root;
  Failure failure;
  if (!HistoryRoot(&root, &failure)) return "";
  return DirName(root) + "/git-notices";
}

bool Told(const std::string& file, const std::string& record) {
  std::istringstream lines(FileText(file));
  for (std::string line; std::getline(lines, line);) {
    if (line == record) return true;
  }
  return false;
}

// Adds the record, making objedit's state folder (the user's alone) where
// it is missing; nothing when it cannot be written: then it is told again.
void RecordTold(const std::string& file, const std::string& record) {
  const std::string folder = DirName(file);
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string line = record + "\n";
  const ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

// The merge attribute git gives the file `relative` of the work tree.
std::string GitMergeAttribute(const WorkTree& tree, const std::string& relative) {
  std::string out;
  if (!RunGit({"-C", tree.top, "check-attr", "merge", "--", relative}, &out)) return "";
  const std::string prefix = ": merge: ";
  const size_t at = out.rfind(prefix);
  if (at == std::string::npos) return "";
  std::string value = out.substr(at + prefix.size());
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

}  // namespace

StoreInGit CheckStoreInGit(const std::string& store) {
  StoreInGit result;
  const std::string folder = RealFolder(DirName(store));
  WorkTree tree;
  if (folder.empty() || !FindWorkTree(folder, &tree)) return result;
  if (folder != tree.top && folder.compare(0, tree.top.size() + 1, tree.top + "/") != 0) return result;
  const std::string name = BaseName(store);
  const std::string relative = (folder == tree.top ? "" : folder.substr(tree.top.size() + 1) + "/") + name;

  // the file git merges: a link's target, where it lies in the work tree
  std::string merged = relative;
  const bool link = IsLink(store);
  if (link) {
    std::string target;
    int error = 0;
    if (!FollowLinks(store, &target, &error)) return result;
    const std::string target_folder = RealFolder(DirName(target));
    if (target_folder == tree.top) {
      merged = BaseName(target);
    } else if (target_folder.compare(0, tree.top.size() + 1, tree.top + "/") == 0) {
      merged = target_folder.substr(tree.top.size() + 1) + "/" + BaseName(target);
    } else {
      return result;  // outside the work tree, or nowhere: git keeps only the link
    }
  }

  const bool store_named = MergeAttributeOf(tree, relative).value == "objects";
  const bool merged_named = !link ? store_named : MergeAttributeOf(tree, merged).value == "objects";
  if (!store_named && !merged_named) return result;
  StoreInGit::Kind kind = StoreInGit::kFine;
  if (merged_named) {
    if (ReadDriverConfig(tree).defined) return result;
    kind = StoreInGit::kNoDriver;
  } else {
    kind = StoreInGit::kLinkTarget;
  }

  // the files leave the store without the driver: told once, after git agrees
  const std::string record =
      std::string(kind == StoreInGit::kNoDriver ? "no-driver " : "link-target ") + tree.top +
      (kind == StoreInGit::kLinkTarget ? "/" + merged : "");
  // git's own answer, where it differs from the files' (a setting in an
  // included file, a pattern read otherwise), is recorded as well, so that
  // git runs once for it
  const std::string settled = "settled " + tree.top + "/" + merged;
  const std::string told = ToldFile();
  if (!told.empty() && (Told(told, record) || Told(told, settled))) return result;
  bool without_driver = false;
  if (kind == StoreInGit::kNoDriver) {
    without_driver = GitMergeAttribute(tree, merged) == "objects" &&
                     !RunGit({"-C", tree.top, "config", "--get", "merge.objects.driver"}, nullptr);
  } else {
    without_driver = GitMergeAttribute(tree, merged) != "objects" &&
                     GitMergeAttribute(tree, relative) == "objects";
  }
  if (!told.empty()) RecordTold(told, without_driver ? record : settled);
  if (!without_driver) return result;
  result.kind = kind;
  result.top = tree.top;
  result.target = merged;
  return result;
}

std::string StoreInGitReason(const std::string& store, const StoreInGit& state) {
  if (state.kind == StoreInGit::kLinkTarget) {
    return ShownPath(store) + " is a link to " + ShownPath(state.target) +
           ", which .gitattributes gives no merge=objects, so git merges it line by line and can "
           "move its cells: add the line \"/" + state.target +
           " merge=objects diff=objects\" to " + ShownPath(state.top) + "/.gitattributes (told once)";
  }
  return ShownPath(state.top) +
         ": .gitattributes names the merge driver \"objects\" for the store, but this clone has "
         "none set, so git merges it line by line and can move its cells: run objtool git-setup "
         "--write there (told once)";
}

std::string MergeAttributeSource(const std::string& top, const std::string& relative) {
  WorkTree tree;
  if (!FindWorkTree(top, &tree) || tree.top != top) return "";
  const MergeAttribute merge = MergeAttributeOf(tree, relative);
  if (merge.file.empty()) return "";
  const std::string inside = top + "/";
  const std::string file =
      merge.file.compare(0, inside.size(), inside) == 0 ? merge.file.substr(inside.size()) : merge.file;
  return file + ":" + std::to_string(merge.line) + ": " + merge.text;
}
