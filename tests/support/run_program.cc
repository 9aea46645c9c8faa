/*
 * Starts a child with its two output streams on pipes, gathers both through one poll loop until
 * they end, and only then waits for the child's status. ProgramRun decodes that raw status. The
 * two text helpers at the end give tests stable values to compare, by sorting folder names and by
 * replacing stamps that differ from run to run.
 */
#include "support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

// The message comes from errno, so this must directly follow the call that failed.
[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

// Only write() and _exit() between fork and exec: the test may have threads.
[[noreturn]] void FailInChild(const std::string& message, int code) {
  ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
  (void)ignored;
  // _exit skips the exit handlers and the flushing of stdio buffers, which the child has copied
  // from the test and must not run or write a second time.
  _exit(code);
}

}  // namespace

bool ProgramRun::exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

bool ProgramRun::killed(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// A child ended by a signal has no exit code, so its status is tested before the code is taken
// out.
int ProgramRun::exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void ReadBothToTheEnd(int first, std::string* first_text, int second, std::string* second_text,
                      std::string* both) {
  struct pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  std::string* sinks[2] = {first_text, second_text};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Die("run_program: poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not only POLLIN: a closed pipe may report just a hang-up, and
      // the read is what finds its end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
        if (both) both->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // EIO from a terminal: its last user is gone
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder) {
  // everything the child needs is built before the fork
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string program = argv.empty() ? std::string() : argv[0];
  const std::string no_folder = "run_program: cannot enter " + folder + "\n";
  const std::string no_program = "run_program: cannot run " + program + "\n";

  int out_pipe[2];
  int err_pipe[2];
  // The close-on-exec flag keeps the original pipe ends out of the new program. The copies made by
  // dup2 do not carry the flag, so its standard output and error stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) Die("run_program: pipe");
  const pid_t pid = fork();
  if (pid < 0) Die("run_program: fork");
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // 126 and 127 follow the shell's convention, so a failed start looks to the caller like an
    // ordinary exit with that code.
    if (!folder.empty() && chdir(folder.c_str()) != 0) FailInChild(no_folder, 126);
    if (!program.empty()) execvp(args[0], args.data());
    FailInChild(no_program, 127);
  }
  // While the parent holds a write end, that pipe never reports its end and the reading below
  // would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);

  // read both pipes as they fill, so that neither can block the child
  ProgramRun run;
  ReadBothToTheEnd(out_pipe[0], &run.out, err_pipe[0], &run.err, &run.output);
  while (waitpid(pid, &run.status, 0) < 0) {
    if (errno != EINTR) Die("run_program: waitpid");
  }
  return run;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // The failure comes back as an entry, so a comparison of names shows the reason.
  if (!dir) return {"<cannot list " + folder + ">"};
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir gives names in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string StampsNamed(const std::string& text) {
  static const std::regex stamp(R"(\d{8}T\d{6}\.\d{6}Z)");
  return std::regex_replace(text, stamp, "STAMP");
}
