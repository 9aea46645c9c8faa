#include "tools/export_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store/store_paths.h"
#include "tools/file_access.h"

ExportTarget::~ExportTarget() {
  if (fd_ >= 0 && mode_ != Mode::kStandardOutput) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());  // the new file this run made
}

bool ExportTarget::Look(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    mode_ = Mode::kStandardOutput;
    exists_ = fstat(STDOUT_FILENO, &status_) == 0;
    return true;
  }
  if (stat(path.c_str(), &status_) == 0) {
    exists_ = true;
    if (S_ISDIR(status_.st_mode)) {
      *error = "is a directory";
      return false;
    }
    mode_ = S_ISREG(status_.st_mode) ? Mode::kReplace : Mode::kStraight;
  } else if (errno == ENOENT) {
    mode_ = Mode::kReplace;  // a new image, also at the end of a dangling link
  } else {
    *error = std::strerror(errno);
    return false;
  }
  if (mode_ == Mode::kReplace && !FollowLinks(path, &final_, error)) return false;
  return true;
}

bool ExportTarget::Is(const struct stat& file) const {
  return exists_ && SameRegularFile(status_, file);
}

bool ExportTarget::Open(std::string* error) {
  if (mode_ == Mode::kStandardOutput) {
    if (isatty(STDOUT_FILENO)) {
      *error = "standard output is a terminal; a PNG image is not written to a terminal";
      return false;
    }
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (mode_ == Mode::kStraight) {
    // no O_CREAT, no O_TRUNC: a device or a FIFO is written as it is
    fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (isatty(fd_)) {
      *error = "is a terminal; a PNG image is not written to a terminal";
      return false;
    }
    return true;
  }
  // a new file beside the image it replaces, in the same folder; a long
  // name is cut so that the new file's name still fits the file system's
  const std::string prefix = DirName(final_) + "/." + BaseName(final_).substr(0, 200) +
                             ".objtool-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string name = prefix + std::to_string(attempt);
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) temp_ = name;
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    *error = exists_ ? std::string("could not create a new file beside it: ") + std::strerror(errno)
                     : std::strerror(errno);
    return false;
  }
  if (exists_) {
    // the replaced image's owner (where the process may) and permissions
    if (fchown(fd_, status_.st_uid, status_.st_gid) != 0) {
      // keep our own: the process may not give files away
    }
    if (fchmod(fd_, status_.st_mode & 07777) != 0) {
      *error = std::string("could not set the permissions: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool ExportTarget::Commit(std::string* error) {
  if (mode_ == Mode::kStandardOutput) return true;  // nothing of ours to close
  if (mode_ == Mode::kReplace && fsync(fd_) != 0) {
    *error = std::string("could not flush to disk: ") + std::strerror(errno);
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {  // the descriptor is gone even when this fails
    *error = std::strerror(errno);
    return false;
  }
  if (mode_ == Mode::kReplace) {
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
      *error = std::string("could not put the new image in place: ") + std::strerror(errno);
      return false;
    }
    temp_.clear();
  }
  return true;
}
