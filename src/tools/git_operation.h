// Which of git's operations runs objtool merge as its driver, and so what
// "ours" and "theirs" are: in a merge, a cherry-pick or a revert ours is
// the branch checked out; in a rebase ours is upstream (the commit rebased
// onto, with the commits replayed so far) and theirs the commit being
// replayed.
#pragma once

#include <string>

struct GitOperation {
  // kPick: in a repository, but neither a merge nor a rebase says so: a
  // cherry-pick, a revert or a stash applied, where ours is HEAD
  enum Kind { kUnknown, kMerge, kRebase, kPick };
  Kind kind = kUnknown;
  std::string branch;    // merge: the branch merged in; rebase: the branch rebased
  std::string onto;      // rebase: the commit rebased onto, abbreviated
  std::string replayed;  // rebase: the commit being replayed, abbreviated, and its subject
};

// Reads what git leaves for the operation under way: GIT_REFLOG_ACTION and
// GITHEAD_* in the environment of a merge, the rebase-merge or
// rebase-apply folder of a rebase, in the git folder of the working
// directory (where git runs its drivers) or $GIT_DIR. kUnknown outside a
// repository.
GitOperation FindGitOperation();
