// The store in a git work tree: running git, and whether git would merge
// the store through objtool or line by line. A clone carries the
// .gitattributes line that names the merge driver, but not the
// configuration that defines it, and without that git falls back to its
// line merge, which moves cells without a word: the user is told, once
// per work tree.
#pragma once

#include <string>
#include <vector>

// Runs git with `args` in the working directory, its standard output into
// *out (if given), its standard error to ours. True when it exits with 0;
// *error (if given) is errno when git could not be started, else 0.
bool RunGit(const std::vector<std::string>& args, std::string* out, int* error = nullptr);

// What git makes of the store at a path, as far as its merges go.
struct StoreInGit {
  enum Kind {
    kFine,       // not in a work tree, not named for the driver, or the driver is set
    kNoDriver,   // the attributes give it merge=objects, but no merge.objects driver is set
    kLinkTarget  // a link whose target in the work tree is not given merge=objects
  };
  Kind kind = kFine;
  std::string top;     // the work tree's top folder
  std::string target;  // kLinkTarget: the target, from the top
};

// Looks at the store `store` (a file in a work tree or not, existing or
// not) as git would merge it, reading the work tree's attribute files and
// git's configuration files directly; git itself runs only when they leave
// the store without a driver, to be sure. A state once found is recorded
// in objedit's state folder and found kFine from then on, so that it is
// told once.
StoreInGit CheckStoreInGit(const std::string& store);

// What a state other than kFine means, as a program's note says it after
// its own name: where git merges the store line by line, and the command
// that sets it right.
std::string StoreInGitReason(const std::string& store, const StoreInGit& state);

// The line of the attribute files that decides the merge attribute of the
// file `relative` in the work tree whose top is `top` (its real path), as
// "FILE:LINE: text" with FILE from the top; "" when no line does.
std::string MergeAttributeSource(const std::string& top, const std::string& relative);
