// objedit's command line: --help and --version are answered without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

constexpr int kObjeditExitUsage = 2;

// Answers the arguments after the program's name and gives the exit status:
// 0 for --help (-h) and --version, printed on `out`; kObjeditExitUsage for
// anything else, with one usage line on `err`. Never called without arguments:
// then objedit opens its window.
int AnswerCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
