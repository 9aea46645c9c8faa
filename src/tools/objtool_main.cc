// objtool: the companion command for objedit's store of pictures.
#include <iostream>
#include <string>
#include <vector>

#include "tools/objtool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = RunObjtool(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "objtool: could not write to standard output\n";
    if (status == kExitSuccess) status = kExitFailure;
  }
  return status;
}
