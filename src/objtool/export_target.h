// Where `objtool export` writes its image, and how it keeps a failure from
// damaging anything. A regular file, or a name that does not exist yet, is
// replaced the one safe way (files/replace_file.h), so that a previous
// image survives any failure; a link keeps pointing at the new image.
// Anything else (a device, a pipe, standard output as "-") is written
// straight to and never removed. While the new file exists, SIGINT,
// SIGTERM and SIGHUP remove it before they end the program.
#pragma once

#include <sys/stat.h>

#include <string>

#include "files/failure.h"
#include "files/replace_file.h"

class ExportTarget {
 public:
  ExportTarget() = default;
  ~ExportTarget();
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // Looks at `path` without creating or opening anything, so that export
  // can refuse before it writes.
  bool Look(const std::string& path, Failure* failure);
  // Whether the target is this regular file (the store, say).
  bool Is(const struct stat& file) const;
  // Whether two targets that Look found are one file: the same device and
  // inode, or the same name that does not exist yet, whatever the links
  // and folders it is reached through.
  bool SameFile(const ExportTarget& other) const;

  // Opens what Look found: the new file beside a regular one, or the
  // target itself. Refuses a terminal.
  bool Open(Failure* failure);
  int fd() const { return mode_ == Mode::kReplace ? replacement_.fd() : fd_; }

  // Puts the complete image in place: the new file renamed over the
  // target, or the target closed. On failure the new file is removed and
  // the target left as it was.
  bool Commit(Failure* failure);

 private:
  enum class Mode { kNone, kReplace, kStraight, kStandardOutput };

  Mode mode_ = Mode::kNone;
  std::string path_;       // as given
  std::string final_;      // the regular file to replace, links followed
  bool exists_ = false;    // final_ or the straight target exists
  std::string canonical_;  // a new file's absolute path, folders resolved
  struct stat status_ {};  // when it exists
  FileReplacement replacement_;
  int fd_ = -1;            // a straight target
  bool guarded_ = false;   // the signal handlers are set
};
