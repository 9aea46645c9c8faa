/*
 * Moves the process into a new temporary folder for an object's lifetime and can fill a store
 * there with computed pictures. The constructor notes the old working directory before it enters
 * the new one, and the destructor returns there before it deletes the folder. The working
 * directory belongs to the whole process, so objects whose lifetimes overlap must end in reverse
 * order.
 */
#include "work_dir.h"

#include <ftw.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "store/store.h"

namespace {

// Reads errno, so call it directly after the call that failed.
[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "objedit_bench: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

// A result other than 0 makes nftw stop, leaving the remaining entries in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

WorkDir::WorkDir() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) Die("cannot read the working directory");
  old_cwd_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/objedit-bench-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so the pattern is copied to path_ only
  // afterwards.
  if (!mkdtemp(pattern.data())) Die("cannot make a temporary folder");
  path_ = pattern;
  if (chdir(path_.c_str()) != 0) Die("cannot enter the temporary folder");
}

WorkDir::~WorkDir() {
  if (chdir(old_cwd_.c_str()) != 0) std::perror("objedit_bench: cannot go back");
  // FTW_DEPTH visits a folder after its contents, since remove needs it empty; FTW_PHYS removes
  // symbolic links without following them.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

int SampleCell(int kind, int cell) { return (cell * (kind + 3)) % 16; }

void WriteSampleStore() {
  StorePictures pictures;
  for (int kind = 0; kind < kKindCount; ++kind)
    for (int cell = 0; cell < kImageCells; ++cell) pictures[kind][cell] = SampleCell(kind, cell);
  std::string error;
  if (!SaveStoreAt(kStoreName, pictures, &error)) {
    std::fprintf(stderr, "objedit_bench: cannot write the sample store: %s\n", error.c_str());
    std::abort();
  }
}
