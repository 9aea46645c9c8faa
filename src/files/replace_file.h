// The one way to replace a file: a new file in the target's folder, every
// byte written and checked, flushed where asked, the old file's owner and
// permissions kept where asked, renamed over the target and the folder
// flushed, so that the target is at every instant either the whole old
// file or the whole new one. Only its own new file is ever removed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/failure.h"

// Whether a file of `size` bytes may be written under the process's file
// size limit (ulimit -f); past it a write would fail half done.
bool FitsFileSizeLimit(off_t size);

// Writes all of `size` bytes to `fd`; errno on failure (EIO for a write
// that wrote nothing).
bool WriteAll(int fd, const char* data, size_t size);

// The prefix of the new files made to replace the file `name`: "." and as
// much of the name as leaves room for the rest within any file system's
// limit on a name (255 bytes), then ".new-".
std::string ReplacementPrefix(const std::string& name);

// Removes from the open folder `dir` the new files that writers with
// `prefix` made and left when they were killed: exactly prefix + "PID-N",
// of a process that is gone. Any other file is left alone, also one whose
// name only begins with the prefix. For a caller that holds the lock under
// which such files are written.
void RemoveLeftovers(int dir, const std::string& prefix);

struct ReplaceOptions {
  // The new file's name is prefix + "PID-N" in the target's folder.
  std::string prefix;
  mode_t mode = 0666;  // less the umask
  // fsync the file and the folder; without, the file is still made to
  // outlive the program (OutliveProgram)
  bool flush = true;
  // The old file, whose owner (where the process may) and permission bits
  // the new one takes; nullptr for none.
  const struct stat* keep = nullptr;
  // The bytes to come, when known, checked against the file size limit
  // before anything is made; -1 when not known.
  off_t size = -1;
};

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the new file when it was not put in place.
  ~FileReplacement();

  // Makes the new file beside `name` in the open folder `dir`, which the
  // caller keeps open until Commit. Failures name `shown`.
  bool Begin(int dir, const std::string& name, const std::string& shown,
             const ReplaceOptions& options, Failure* failure);
  // The same for the file at `path`, whose folder is opened here.
  bool Begin(const std::string& path, const std::string& shown, const ReplaceOptions& options,
             Failure* failure);

  int fd() const { return fd_; }
  // The new file's name in the target's folder, until it is put in place.
  const std::string& temp_name() const { return temp_; }
  bool Write(const char* data, size_t size, Failure* failure);
  bool Write(const std::string& text, Failure* failure) {
    return Write(text.data(), text.size(), failure);
  }
  // A failure of writes made by others through fd().
  Failure WriteFailure(int error) const { return MakeFailure(Step::kWrite, shown_, error); }

  // Flushes and closes the new file, renames it over the target and
  // flushes the folder.
  bool Commit(Failure* failure);
  // The same, but the new file is put in place as `name` only where no
  // file has that name: false with error EEXIST when one has, and the new
  // file is kept for another name.
  bool CommitNew(const std::string& name, Failure* failure);

 private:
  bool Finish(Failure* failure);

  bool Fail(Step step, int error, Failure* failure);
  void Discard();

  int dir_ = -1;
  bool own_dir_ = false;
  int fd_ = -1;
  std::string name_;
  std::string temp_;  // the new file, until renamed
  std::string shown_;
  bool flush_ = true;
};
