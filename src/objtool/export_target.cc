#include "objtool/export_target.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/store_paths.h"

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The new file's path, made before the handlers are set: a handler may
// only call what is safe in a signal handler.
char g_new_file[4096];
struct sigaction g_previous[3];

// Removes the new file, then ends the program by the same signal with its
// default action.
void RemoveNewFileAndEnd(int signal_number) {
  if (g_new_file[0] != '\0') unlink(g_new_file);
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(signal_number, &ending, nullptr);
  raise(signal_number);  // delivered as the handler returns, the signal unblocked
}

// Sets the handlers for the new file at `path`; false when its path is too
// long to keep, and then nothing is set.
bool GuardNewFile(const std::string& path) {
  if (path.size() >= sizeof g_new_file) return false;
  std::memcpy(g_new_file, path.c_str(), path.size() + 1);
  struct sigaction handler {};
  handler.sa_handler = RemoveNewFileAndEnd;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&handler.sa_mask, signal_number);
  for (size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &handler, &g_previous[i]);
  return true;
}

void Unguard() {
  for (size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  g_new_file[0] = '\0';
}

}  // namespace

ExportTarget::~ExportTarget() {
  if (fd_ >= 0 && mode_ == Mode::kStraight) close(fd_);
  if (guarded_) Unguard();  // the replacement removes its new file afterwards
}

bool ExportTarget::Look(const std::string& path, Failure* failure) {
  path_ = path;
  if (path == "-") {
    mode_ = Mode::kStandardOutput;
    exists_ = fstat(STDOUT_FILENO, &status_) == 0;
    return true;
  }
  if (stat(path.c_str(), &status_) == 0) {
    exists_ = true;
    if (S_ISDIR(status_.st_mode)) {
      *failure = MakeFailure(Step::kIsDirectory, path);
      return false;
    }
    mode_ = S_ISREG(status_.st_mode) ? Mode::kReplace : Mode::kStraight;
  } else if (errno == ENOENT) {
    mode_ = Mode::kReplace;  // a new image, also at the end of a dangling link
  } else {
    *failure = MakeFailure(Step::kOpen, path, errno);
    return false;
  }
  int error = 0;
  if (mode_ == Mode::kReplace && !FollowLinks(path, &final_, &error)) {
    *failure = MakeFailure(Step::kLink, path, error);
    return false;
  }
  // a new file has no inode yet: its name tells whether two are one
  Failure unused;
  if (!exists_ && !CanonicalStorePath(final_, &canonical_, &unused)) canonical_.clear();
  return true;
}

bool ExportTarget::SameFile(const ExportTarget& other) const {
  if (exists_ && other.exists_) {
    return status_.st_dev == other.status_.st_dev && status_.st_ino == other.status_.st_ino;
  }
  if (exists_ || other.exists_) return false;
  return !canonical_.empty() && canonical_ == other.canonical_;
}

bool ExportTarget::Is(const struct stat& file) const {
  return exists_ && S_ISREG(status_.st_mode) && S_ISREG(file.st_mode) &&
         status_.st_dev == file.st_dev && status_.st_ino == file.st_ino;
}

bool ExportTarget::Open(Failure* failure) {
  if (mode_ == Mode::kStandardOutput) {
    if (isatty(STDOUT_FILENO)) {
      *failure = MakeFailure(Step::kTerminal, "");  // standard output
      return false;
    }
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (mode_ == Mode::kStraight) {
    // no O_CREAT, no O_TRUNC: a device or a FIFO is written as it is
    fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      *failure = MakeFailure(Step::kOpen, path_, errno);
      return false;
    }
    if (isatty(fd_)) {
      *failure = MakeFailure(Step::kTerminal, path_);
      return false;
    }
    return true;
  }
  // a long name is cut so that the new file's name still fits the file
  // system's
  ReplaceOptions options;
  options.prefix = "." + BaseName(final_).substr(0, 200) + ".objtool-";
  options.keep = exists_ ? &status_ : nullptr;
  // an ending signal waits until the handlers know the new file: one that
  // came between its making and then would leave it behind
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &before);
  const bool begun = replacement_.Begin(final_, path_, options, failure);
  if (begun) guarded_ = GuardNewFile(DirName(final_) + "/" + replacement_.temp_name());
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return begun;
}

bool ExportTarget::Commit(Failure* failure) {
  if (mode_ == Mode::kStandardOutput) return true;  // nothing of ours to close
  if (mode_ == Mode::kReplace) {
    const bool done = replacement_.Commit(failure);
    if (guarded_) Unguard();
    guarded_ = false;
    return done;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {  // the descriptor is gone even when this fails
    *failure = MakeFailure(Step::kClose, path_, errno);
    return false;
  }
  return true;
}
