// Where `objtool export` writes its image, and how it keeps a failure from
// damaging anything. A regular file, or a name that does not exist yet, is
// replaced through a new file beside it that is renamed into its place
// only when complete, so that a previous image survives any failure; a
// link keeps pointing at the new image. Anything else (a device, a pipe,
// standard output as "-") is written straight to and never removed. Only
// the new file that this run made is ever removed.
#pragma once

#include <sys/stat.h>

#include <string>

class ExportTarget {
 public:
  ExportTarget() = default;
  ~ExportTarget();
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // Looks at `path` without creating or opening anything, so that export
  // can refuse before it writes. False with *error (the reason alone).
  bool Look(const std::string& path, std::string* error);
  // Whether the target is this regular file (the store, say).
  bool Is(const struct stat& file) const;

  // Opens what Look found: the new file beside a regular one, or the
  // target itself. Refuses a terminal. False with *error.
  bool Open(std::string* error);
  int fd() const { return fd_; }

  // Puts the complete image in place: flushes, closes and renames the new
  // file, or closes the target. False with *error; the new file is then
  // removed and the target left as it was.
  bool Commit(std::string* error);

 private:
  enum class Mode { kNone, kReplace, kStraight, kStandardOutput };

  Mode mode_ = Mode::kNone;
  std::string path_;      // as given
  std::string final_;     // the regular file to replace, links followed
  bool exists_ = false;   // final_ or the straight target exists
  struct stat status_ {};  // when it exists
  std::string temp_;      // the new file this run made, until renamed
  int fd_ = -1;
};
