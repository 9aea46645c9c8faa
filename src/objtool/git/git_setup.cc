#include "objtool/git/git_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/byte_source.h"
#include "files/replace_file.h"
#include "objtool/exit_status.h"
#include "store/store.h"
#include "store/store_in_git.h"
#include "store/store_paths.h"

const char* const kGitSetupHelp =
    "Usage: objtool git-setup [--write]\n"
    "Prints the shell commands that make git merge objedit's stores (files\n"
    "named \"objects\") with objtool merge and show their changes in git diff\n"
    "with objtool show --plain: a line of .gitattributes and eight settings of\n"
    "the repository's configuration: the merge driver, the merge of two merge\n"
    "bases that a criss-cross merge needs, the picture view, hunk headers that\n"
    "name the picture, and patches made whole (binary), so that git apply and\n"
    "git am never place a change on other cells. Nothing is changed: run them,\n"
    "or pipe them to sh, in the repository; they add the line only where it is\n"
    "missing, with the file's own line ends, and print nothing. Then a few\n"
    "lines say what the driver cannot see. objtool must be on PATH wherever git\n"
    "runs.\n"
    "\n"
    "  -w, --write   make the changes in the git repository of the working\n"
    "                directory: the line is added to .gitattributes at its top\n"
    "                (unless there already; through a link, to the file it\n"
    "                points to) through a new file that replaces the old, and\n"
    "                the settings go into its own configuration (.git/config),\n"
    "                never the global one; then git check-attr must give every\n"
    "                store (./objects and each one git tracks) the driver, or\n"
    "                the line that overrides it is named\n"
    "\n"
    "Exit status: 0 when printed, or written and in effect; 1 when not in a git\n"
    "repository, a change failed, or a line of the attributes keeps a store\n"
    "from the driver; 2 for a usage error.\n";

namespace {

constexpr const char* kAttributesLine = "objects merge=objects diff=objects";

struct Setting {
  const char* name;
  const char* value;
};
const Setting kSettings[] = {
    {"merge.objects.name", "objedit store, cell by cell"},
    {"merge.objects.driver", "objtool merge -- %O %A %B %P"},
    {"merge.objects.recursive", "objects-base"},
    {"merge.objects-base.name", "objedit store, merge of two merge bases"},
    {"merge.objects-base.driver", "objtool merge --virtual-base -- %O %A %B %P"},
    {"diff.objects.textconv", "objtool show --plain"},
    // hunk headers name the picture, as show --plain heads each one
    {"diff.objects.xfuncname", "^(wall|floor|player)$"},
    // patches carry the whole store (format-patch, rebase --apply, git diff
    // --binary): applied only to the very store they were made from, else
    // git am -3 and rebase --apply merge through the driver; git diff and
    // git log -p still show the pictures
    {"diff.objects.binary", "true"},
};

// What git does without asking the driver, told after the set-up.
const char* const kDriverLimits[] = {
    "What the merge driver cannot see:",
    "- git merge -s resolve and octopus merges never run it: they merge the",
    "  store line by line, as text, so changes a few lines apart merge without",
    "  a word (exit 0) and can land on other cells, and closer ones conflict",
    "  (resolve writes markers into the store, an octopus stops). Merge one",
    "  branch at a time with git's default strategy instead: git merge A, then",
    "  git merge B.",
    "- -X ours and -X theirs do not reach it: conflicting cells keep ours, and",
    "  the objtool restore commands it prints give theirs.",
    "- Patches are binary (diff.objects.binary): git apply and git am apply one",
    "  only to the store it was made from, and git am -3 merges through the",
    "  driver otherwise. A patch of the store made before this set-up, or with",
    "  --text, is placed line by line and can land on other cells: make patches",
    "  with git format-patch or git diff --binary.",
    "- git rebase --apply makes its patches without these settings, as text, so",
    "  a change can land on other cells unseen: rebase with git's default",
    "  backend (no --apply, no rebase.backend=apply).",
    "- git merge-tree and a bare repository have no store to restore into: the",
    "  report names the files of the history where theirs is kept.",
    "- git finds objtool on PATH: without it each merge and diff of a store fails.",
};

// The shell commands that add the attributes line to the .gitattributes at
// the repository's top unless one of its lines is that line: on a line of
// its own after a last line without a newline, with CR LF where the file
// has them, and through any link to the file it points to (>> follows it).
const char* const kAttributesCommands =
    "if top=\"$(git rev-parse --show-toplevel)\"; then\n"
    "  a=\"$top/.gitattributes\" line='objects merge=objects diff=objects'\n"
    "  if ! { [ -f \"$a\" ] && tr -d '\\r' <\"$a\" | grep -qxF \"$line\"; }; then\n"
    "    e='\\n'; if grep -q \"$(printf '\\r')\\$\" \"$a\" 2>/dev/null; then e='\\r\\n'; fi\n"
    "    if [ -n \"$(tail -c 1 \"$a\" 2>/dev/null)\" ]; then printf \"$e\" >>\"$a\"; fi\n"
    "    printf \"%s$e\" \"$line\" >>\"$a\"\n"
    "  fi\n"
    "  if [ -L \"$a\" ]; then echo \"$a: a symbolic link, which git does not read\" >&2; fi\n";

// git (2.32 on) reads no .gitattributes that is a symbolic link.
const char* const kLinkNote =
    "note: .gitattributes is a symbolic link, which git does not read: the line in the file "
    "it points to takes effect only once that file stands in its place (or the line is put "
    "in .git/info/attributes, for this clone alone)";

// Whether `text` has `line` as one of its lines, ended by LF or CR LF.
bool HasLine(const std::string& text, const std::string& line) {
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t length = end - at;
    if (length > 0 && text[at + length - 1] == '\r') --length;
    if (length == line.size() && text.compare(at, length, line) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Adds the attributes line to the file at `link` (or the file it links to)
// unless it holds it, with the file's own line ends; *added says whether
// it did.
bool AddAttributes(const std::string& link, bool* added, Failure* failure) {
  std::string path;
  if (!ResolveLinks(link, &path, failure)) return false;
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
  const std::string ending = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  if (!old.empty() && old.back() != '\n') old += ending;
  ReplaceOptions options;
  options.prefix = ".gitattributes.new-";
  options.keep = exists ? &st : nullptr;
  FileReplacement file;
  return file.Begin(path, path, options, failure) &&
         file.Write(old + kAttributesLine + ending, failure) && file.Commit(failure);
}

// The line of the shell that sets one setting, the value in single quotes.
std::string ConfigLine(const Setting& setting) {
  return std::string("git config ") + setting.name + " '" + setting.value + "'\n";
}

// Whether a program `name` is on PATH, as git looks for the driver.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > at ? folders.substr(at, end - at) : ".";
    const std::string file = folder + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The stores whose merge attribute the set-up must settle, from the top:
// ./objects and every file named objects that git tracks.
std::vector<std::string> StoresToCheck(const std::string& top) {
  std::string prefix, tracked;
  RunGit({"rev-parse", "--show-prefix"}, &prefix);
  if (!prefix.empty() && prefix.back() == '\n') prefix.pop_back();
  std::vector<std::string> stores = {prefix + kStoreName};
  RunGit({"-C", top, "ls-files", "-z", "--", ":(glob)**/objects"}, &tracked);
  for (size_t at = 0; at < tracked.size();) {
    const size_t end = tracked.find('\0', at);
    const std::string path = tracked.substr(at, end - at);
    if (std::find(stores.begin(), stores.end(), path) == stores.end()) stores.push_back(path);
    at = end == std::string::npos ? tracked.size() : end + 1;
  }
  return stores;
}

// Whether git check-attr gives every store the driver; each one it does not
// gets a line naming what overrides the set-up's line.
bool CheckInEffect(const std::string& top, bool linked, const Streams& io) {
  std::vector<std::string> args = {"-C", top, "check-attr", "-z", "merge", "--"};
  for (const std::string& store : StoresToCheck(top)) args.push_back(store);
  std::string out;
  if (!RunGit(args, &out)) {
    io.err << "objtool: git check-attr failed, so the set-up could not be checked\n";
    return false;
  }
  // path NUL attribute NUL value NUL, for each path
  std::vector<std::string> fields;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    fields.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  char* real = realpath(top.c_str(), nullptr);
  const std::string real_top = real ? real : top;
  free(real);
  bool in_effect = true;
  for (size_t at = 0; at + 2 < fields.size(); at += 3) {
    const std::string& path = fields[at];
    const std::string& value = fields[at + 2];
    if (value == "objects") continue;
    in_effect = false;
    const std::string source = MergeAttributeSource(real_top, path);
    std::string why;
    if (!source.empty()) {
      why = "from " + source + ", which overrides the set-up's line: take it out, or put \"" +
            kAttributesLine + "\" after it in that file";
    } else if (linked) {
      why = "as .gitattributes is a symbolic link, which git does not read";
    } else {
      why = "from a line outside the work tree's attribute files (core.attributesFile, say)";
    }
    io.err << "objtool: " << ShownPath(path) << ": the merge driver is not in effect: git gives it merge "
           << value << ", " << why << "; until then git merges it line by line\n";
  }
  return in_effect;
}

}  // namespace

int RunGitSetup(const CommandArgs& args, const Streams& io) {
  if (!args.positional.empty()) return io.Usage("takes no arguments");
  const auto done = [&io]() {
    if (!OnPath("objtool")) {
      io.err << "objtool: note: objtool is not on PATH here, so git cannot run it: every merge "
                "and diff of a store fails until it is\n";
    }
    return kExitSuccess;
  };
  if (!args.Has("write")) {
    io.out << kAttributesCommands;
    for (const Setting& setting : kSettings) io.out << "  " << ConfigLine(setting);
    io.out << "fi\n";
    for (const char* line : kDriverLimits) io.out << "# " << line << '\n';
    return done();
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
  struct stat st;
  const bool linked = lstat(attributes.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (linked) io.err << "objtool: " << kLinkNote << '\n';
  for (const Setting& setting : kSettings) {
    if (!RunGit({"config", "--local", setting.name, setting.value}, nullptr)) {
      return io.Fail(std::string("git config ") + setting.name + " failed");
    }
    io.out << "set " << setting.name << " = " << setting.value << '\n';
  }
  const bool in_effect = CheckInEffect(top, linked, io);
  for (const char* line : kDriverLimits) io.out << line << '\n';
  const int status = done();
  return in_effect ? status : kExitFailure;
}
