/*
 * Checks the named stores one after another, or the default store when none is named, and gives
 * the worst result as the exit status. Problem lines go to io.out, while a store's total and its
 * read failures are reported through io's Fail functions. A store that fails does not stop the
 * ones after it.
 */
#include "objtool/check_command.h"

#include <algorithm>

#include "files/byte_source.h"
#include "objtool/command_values.h"
#include "objtool/exit_status.h"
#include "store/store.h"
#include "store/store_check.h"

const char* const kCheckHelp =
    "Usage: objtool check [FILE...]\n"
    "Reads each store FILE (default \"objects\"; \"-\" is standard input) as the\n"
    "editor reads it and prints its problems on lines of their own, as\n"
    "FILE:LINE: what; after the first 100 of a file, one line tells how many\n"
    "more there are. A problem is text that is not a number (where the editor\n"
    "stops reading), a value outside 0 to 15, fewer than 576 values, anything\n"
    "after the 576th value, and a line that is not exactly one integer as the\n"
    "editor writes it.\n"
    "\n"
    "Exit status: 0 when every FILE is exactly as the editor writes it, 1 when\n"
    "any has problems, 2 for a usage error or a file that cannot be read; 2\n"
    "wins over 1 when both happen. Every FILE is checked either way.\n";

namespace {

// One store of `check`: 0 exact, 1 problems, 2 unreadable.
int CheckOne(const std::string& path, const Streams& io) {
  ByteSource in;
  Failure failure;
  if (!in.Open(path, &failure)) {
    io.FailOnStore(failure);
    return kExitUsage;
  }
  const StoreCheck check = CheckStoreFile(in);
  for (const StoreProblem& problem : check.problems) {
    io.out << path << ':' << problem.line << ": " << problem.what << '\n';
  }
  // problem_count goes on past the entries kept in problems: 130 found with 100 kept leave 30 to
  // tell of. It must not be the smaller of the two, or the unsigned difference wraps.
  const uint64_t more = check.problem_count - check.problems.size();
  if (more > 0) io.out << "\u2026 and " << more << (more == 1 ? " more problem\n" : " more problems\n");
  // Tested after the printing, so that problems found before the read broke off are still shown,
  // and before clean, so that a partly read store never passes as exact.
  if (in.read_error() != 0) {
    io.Fail(MakeFailure(Step::kRead, path, in.read_error()));
    return kExitUsage;
  }
  if (check.clean) return kExitSuccess;
  const uint64_t count = check.problem_count;
  io.FailOn(path, std::to_string(count) + (count == 1 ? " problem" : " problems"));
  return kExitFailure;
}

}  // namespace

int RunCheck(const CommandArgs& args, const Streams& io) {
  std::vector<std::string> paths;
  for (const std::string& file : args.positional) paths.push_back(StoreNamed(file));
  if (paths.empty()) paths.push_back(kStoreName);
  // a store that cannot be read outweighs one with problems
  int status = kExitSuccess;
  for (const std::string& path : paths) {
    const int one = CheckOne(path, io);
    // Relies on the exit codes rising with severity: stores giving 1, 2 and 0 end in 2.
    status = std::max(status, one);
  }
  return status;
}
