// Running a program to its end from a test, and listing the files it left.
// Only the C++ library and POSIX: the store's tests use this without the
// screen core.
#pragma once

#include <string>
#include <vector>

// The result of running a program to its end.
struct ProgramRun {
  int status = 0;      // as waitpid gives it
  std::string out;     // standard output
  std::string err;     // standard error
  std::string output;  // both streams, in the order they were read
  bool exited(int code) const;
  bool killed(int signal) const;
  // The code it exited with; -1 when it did not exit normally.
  int exit_code() const;
};

// Runs argv[0] (looked up on PATH unless it holds a '/') with the arguments
// in `folder`, or in the working directory when `folder` is empty. Aborts
// when no child can be started at all.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");

// Reads two descriptors as they fill until both end, and closes them: the
// text of each, and with `both` the two in the order they were read.
void ReadBothToTheEnd(int first, std::string* first_text, int second, std::string* second_text,
                      std::string* both = nullptr);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);

// `text` with every history entry's stamp ("20261213T162001.123456Z") in
// it written as STAMP, for a line compared whole whose hint names an entry
// kept at run time. The tests that run the printed command check that the
// stamp names the right entry.
std::string StampsNamed(const std::string& text);
