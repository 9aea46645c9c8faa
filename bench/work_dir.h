// A fresh folder made the working directory while a benchmark runs, so that
// the store "objects" the screens and the store operations use is its own.
#pragma once

#include <string>

class WorkDir {
 public:
  // Makes the folder under $TMPDIR (or /tmp) and enters it. Aborts with one
  // line on standard error when it cannot.
  WorkDir();
  // Goes back to the former working directory and removes the folder.
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_cwd_;
};

// Writes a complete store "objects" into the working directory, with three
// different pictures, so that loads and previews read real data.
void WriteSampleStore();
// The value of one cell of the sample store's picture of `kind`.
int SampleCell(int kind, int cell);
