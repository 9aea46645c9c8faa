/*
 * Prepares a git repository to use objtool as the merge and diff driver of stores, or prints the
 * shell commands that do so. Both ways use the same table of settings and end with the same notes,
 * but the attributes line is added by shell text in one and by C++ code in the other. When
 * writing, the attributes file comes first and the settings follow one at a time. The first
 * failure ends the run, and what was done before it stays; a second run finds the line there and
 * sets the settings again.
 */
#include "tools/git_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/byte_source.h"
#include "files/replace_file.h"
#include "store/store_in_git.h"
#include "store/store_paths.h"
#include "tools/objtool.h"

const char* const kGitSetupHelp =
    "Usage: objtool git-setup [--write]\n"
    "Prints the shell commands that make git merge objedit's stores (files\n"
    "named \"objects\") with objtool merge and show their changes in git diff\n"
    "with objtool show --plain: a line of .gitattributes and five settings of\n"
    "the repository's configuration, among them the merge of two merge bases\n"
    "that a criss-cross merge needs. Nothing is changed: run them, or pipe\n"
    "them to sh, in the repository; they add the line only where it is\n"
    "missing, with the file's own line ends. Then a few lines say what the\n"
    "driver cannot see. objtool must be on PATH wherever git runs.\n"
    "\n"
    "  -w, --write   make the changes in the git repository of the working\n"
    "                directory: the line is added to .gitattributes at its top\n"
    "                (unless there already; through a link, to the file it\n"
    "                points to) through a new file that replaces the old, and\n"
    "                the settings go into its own configuration (.git/config),\n"
    "                never the global one\n"
    "\n"
    "Exit status: 0 when printed or written, 1 when not in a git repository or\n"
    "a change failed, 2 for a usage error.\n";

namespace {

// The same line stands as a literal in kAttributesCommands, so the two must change together. The
// word "objects" after "merge=" and "diff=" is the driver name that the keys in kSettings carry.
constexpr const char* kAttributesLine = "objects merge=objects diff=objects";

struct Setting {
  const char* name;
  const char* value;
};
// The value of merge.objects.recursive names the second driver, whose own keys follow it, so
// renaming that driver means changing all three entries. ConfigLine puts the values between single
// quotes, so a value must not contain one.
const Setting kSettings[] = {
    {"merge.objects.name", "objedit store, cell by cell"},
    {"merge.objects.driver", "objtool merge -- %O %A %B %P"},
    {"merge.objects.recursive", "objects-base"},
    {"merge.objects-base.name", "objedit store, merge of two merge bases"},
    {"merge.objects-base.driver", "objtool merge --virtual-base -- %O %A %B %P"},
    {"diff.objects.textconv", "objtool show --plain"},
};

// What git does without asking the driver, told after the set-up.
const char* const kDriverLimits[] = {
    "What the merge driver cannot see:",
    "- git merge -s resolve and octopus merges never run it: -s resolve merges",
    "  the store line by line and writes conflict markers into it where lines",
    "  conflict, and an octopus merge stops; merge one branch at a time instead.",
    "- -X ours and -X theirs do not reach it: conflicting cells keep ours, and",
    "  the objtool restore commands it prints give theirs.",
    "- git apply, git am and git rebase --apply never run it: they place each",
    "  change by the lines around it, which in a store look alike, so a change",
    "  can land on other cells unseen; rebase with git's default backend. git",
    "  apply cannot take a diff drawn by objtool show: use git diff --no-textconv.",
    "- git finds objtool on PATH: without it each merge and diff of a store fails.",
};

// The shell commands that add the attributes line to the .gitattributes at
// the repository's top unless one of its lines is that line: on a line of
// its own after a last line without a newline, with CR LF where the file
// has them, and through any link to the file it points to (>> follows it).
const char* const kAttributesCommands =
    "if top=\"$(git rev-parse --show-toplevel)\"; then\n"
    "  a=\"$top/.gitattributes\" line='objects merge=objects diff=objects'\n"
    "  if ! tr -d '\\r' <\"$a\" 2>/dev/null | grep -qxF \"$line\"; then\n"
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
  // For "a\r\nb" the first round compares "a" and the second "b", which has no newline; at then
  // becomes 5, past the size of 4, and the loop ends. An empty text gets one round with an empty
  // line.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t length = end - at;
    // Only one CR before the line end is dropped; other spaces count, so a line with a trailing
    // blank is not a match.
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
  // Links are followed first, because the file is replaced and not appended to: replacing at the
  // link's own name would put a plain file where the link was.
  if (!ResolveLinks(link, &path, failure)) return false;
  std::string old;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists) {
    ByteSource in;
    if (!in.Open(path, failure)) return false;
    for (int c = in.Peek(); c >= 0; in.Skip(), c = in.Peek()) old += static_cast<char>(c);
    // The loop above also stops at a failed read. Going on with the part read so far would replace
    // the file with a shortened one.
    if (in.read_error() != 0) {
      *failure = MakeFailure(Step::kRead, path, in.read_error());
      return false;
    }
  }
  *added = !HasLine(old, kAttributesLine);
  if (!*added) return true;
  // One CR LF anywhere in the file is enough to choose CR LF; an empty or new file gets LF.
  const std::string ending = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // Without this the new line would be joined to an unfinished last one: "a" becomes "a\n" before
  // the attributes line is added.
  if (!old.empty() && old.back() != '\n') old += ending;
  ReplaceOptions options;
  options.prefix = ".gitattributes.new-";
  // st is filled in only when the file exists, so a new file passes null.
  options.keep = exists ? &st : nullptr;
  FileReplacement file;
  // Each step runs only if the one before it succeeded, so Commit is not reached after a partial
  // write.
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
    // An empty part of PATH means the working directory: "/bin::/usr/bin" gives "/bin", "." and
    // "/usr/bin".
    const std::string folder = end > at ? folders.substr(at, end - at) : ".";
    const std::string file = folder + "/" + name;
    struct stat st;
    // Folders can have the execute permission too, so the check for a regular file is needed
    // beside access.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

int RunGitSetup(const CommandArgs& args, const Streams& io) {
  if (!args.positional.empty()) return io.Usage("takes no arguments");
  // Both ways of running end here. A missing objtool is only a note and leaves the exit status at
  // success, since PATH may differ where git runs.
  const auto done = [&io]() {
    if (!OnPath("objtool")) {
      io.err << "objtool: note: objtool is not on PATH here, so git cannot run it: every merge "
                "and diff of a store fails until it is\n";
    }
    return kExitSuccess;
  };
  if (!args.Has("write")) {
    io.out << kAttributesCommands;
    // kAttributesCommands leaves its outer "if" open, and the "fi" below closes it. The settings
    // are printed inside, so the shell runs them only when git has found the top of a repository.
    for (const Setting& setting : kSettings) io.out << "  " << ConfigLine(setting);
    io.out << "fi\n";
    // The "# " makes these lines comments, so the whole output can be piped to sh.
    for (const char* line : kDriverLimits) io.out << "# " << line << '\n';
    return done();
  }
  std::string top;
  int error = 0;
  // A non-zero error tells that git could not be run at all; otherwise git ran but named no top
  // folder.
  if (!RunGit({"rev-parse", "--show-toplevel"}, &top, &error) || top.empty()) {
    if (error != 0) return io.Fail(std::string("cannot run git: ") + std::strerror(error));
    return io.Fail("git-setup --write works in a git repository, and this is none");
  }
  // Git ends its output with a newline, which would otherwise become part of the path. Only one is
  // removed, and top is known not to be empty here.
  if (top.back() == '\n') top.pop_back();
  const std::string attributes = top + "/.gitattributes";
  bool added = false;
  Failure failure;
  if (!AddAttributes(attributes, &added, &failure)) return io.Fail(failure);
  io.out << attributes << (added ? ": added " : ": has already ") << kAttributesLine << '\n';
  struct stat st;
  // lstat looks at the link itself; stat would follow it and never report one. The line has been
  // added by now, so this is a note and not a failure.
  if (lstat(attributes.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) io.err << "objtool: " << kLinkNote << '\n';
  for (const Setting& setting : kSettings) {
    // With --local the setting goes into the repository's own configuration. A failure here leaves
    // the attributes line and the earlier settings in place.
    if (!RunGit({"config", "--local", setting.name, setting.value}, nullptr)) {
      return io.Fail(std::string("git config ") + setting.name + " failed");
    }
    io.out << "set " << setting.name << " = " << setting.value << '\n';
  }
  for (const char* line : kDriverLimits) io.out << line << '\n';
  return done();
}
