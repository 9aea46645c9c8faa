// Which of git's operations runs objtool merge as its driver, and so what
// "ours" and "theirs" are: in a merge, a cherry-pick or a revert ours is
// the branch checked out; in a rebase ours is upstream (the commit rebased
// onto, with the commits replayed so far) and theirs the commit being
// replayed; in git checkout -m BRANCH ours is BRANCH and theirs the
// changes in the work tree. A merge made without a work tree (git
// merge-tree, any merge in a bare repository) writes no store a user
// could restore into.
#pragma once

#include <string>

struct GitOperation {
  enum Kind {
    kUnknown,  // no git, or one whose command says nothing known
    kMerge,    // git merge or git pull: ours HEAD, theirs `branch`
    kRebase,   // ours upstream, theirs the commit replayed
    kPick,     // git cherry-pick: ours HEAD, theirs `commit`
    kRevert,   // git revert: ours HEAD, theirs the parent of `commit`
    kStash,    // git stash apply or pop: ours HEAD, theirs the stash
    kSwitch,   // git checkout -m BRANCH, git switch -m: ours `branch`, theirs the work tree's
    kRedo,     // git checkout -m PATH: the merge in progress redone, ours HEAD
    kApply,    // git am -3: ours HEAD, theirs the patch
    kServer,   // git merge-tree, or a bare repository: no work tree
  };
  Kind kind = kUnknown;
  std::string branch;    // merge, server: the side merged in; switch: the branch checked out; rebase: the branch rebased
  std::string ours;      // server: the side merged into, as git's command names it
  std::string commit;    // pick, revert: the commit as git's command names it
  std::string command;   // server: git's command, as "git merge-tree"
  std::string onto;      // rebase: the commit rebased onto, abbreviated
  std::string replayed;  // rebase: the commit being replayed, abbreviated, and its subject
  std::string theirs;    // the commit of their side as git can name it, "" when not known
};

// Reads what git leaves for the operation under way: the command line of
// the git that runs the driver (from /proc), GIT_REFLOG_ACTION and
// GITHEAD_* in the environment of a merge, the rebase-merge or
// rebase-apply folder of a rebase, in the git folder of the working
// directory (where git runs its drivers) or $GIT_DIR. `store` is the
// path git merges (%P), from the work tree's top. kUnknown outside a
// repository.
GitOperation FindGitOperation(const std::string& store);

// Whether the merge base of `operation` holds the file `path` (from the
// work tree's top, where git runs its drivers): git gives an empty base
// both for a store committed empty and for none at all (both sides added
// it), and only the commits tell them apart. *known is false when the
// operation's commits are not known.
bool BaseHoldsStore(const GitOperation& operation, const std::string& path, bool* known);
