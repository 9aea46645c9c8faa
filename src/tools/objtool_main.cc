// objtool: the companion command for objedit's store of pictures.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/objtool.h"

int main(int argc, char** argv) {
  // a write beyond the file-size limit fails with EFBIG and is reported,
  // instead of ending the program before it can clean up
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = RunObjtool(args, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "objtool: could not write to standard output\n";
    if (status == kExitSuccess) status = kExitFailure;
  }
  return status;
}
