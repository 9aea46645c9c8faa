// objtool: the companion command for objedit's store of pictures.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "objtool/descriptor_output.h"
#include "objtool/objtool.h"
#include "objtool/objtool_lines.h"
#include "store/store.h"
#include "store/store_in_git.h"

int main(int argc, char** argv) {
  // a write beyond the file-size limit fails with EFBIG and is reported,
  // instead of ending the program before it can clean up
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // a clone whose git would merge the store line by line is told, once;
  // not by git-setup, which sets it right
  if (std::find(args.begin(), args.end(), "git-setup") == args.end()) {
    const StoreInGit git = CheckStoreInGit(kStoreName);
    if (git.kind != StoreInGit::kFine) std::cerr << objtool::NoteLine(StoreInGitReason(kStoreName, git));
  }
  // standard output through a buffer that keeps why a write failed
  DescriptorOutput output(STDOUT_FILENO);
  std::ostream out(&output);
  // what went to standard output comes before each line on standard error
  std::cerr.tie(&out);
  int status = RunObjtool(args, out, std::cerr, isatty(STDOUT_FILENO) != 0);
  out.flush();
  std::cerr.tie(nullptr);  // standard error outlives this stream
  if (!out) {
    std::cerr << objtool::OutputFailureLine(output.error());
    if (status == kExitSuccess) status = kExitFailure;
  }
  return status;
}
