// Pictures, texts and folder listings that the store tests build and compare.
#pragma once

#include <string>
#include <vector>

#include "store/store.h"

// Every cell `value`.
ObjectImage Filled(int32_t value);
// Three palette pictures that differ from each other in every cell.
StorePictures DistinctPictures();
// The text split into lines without their newlines; a last line without a
// newline counts too.
std::vector<std::string> Lines(const std::string& text);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);

// The result of running a program to its end.
struct ProgramRun {
  int status = 0;      // as waitpid gives it
  std::string output;  // standard output and standard error together
  bool exited(int code) const;
  bool killed(int signal) const;
};

// Runs argv[0] (looked up on PATH) with the arguments in `folder`, or in
// the working directory when `folder` is empty.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program);
