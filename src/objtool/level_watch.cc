/*
 * Waits for changes of one file in a folder, and optionally of a whole second folder, together
 * with the signals that end the program. Open blocks the signals and creates both descriptors, so
 * it must succeed before WatchHistory or Wait is called. Wait sleeps in poll, drains what has
 * already arrived and returns a single event for it; a pending signal is returned ahead of a
 * change.
 */
#include "objtool/level_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Open uses this one set both for blocking and for the signalfd. A signal in the signalfd alone
// would still take its default action and end the process.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// A save renames its new file in; a writer in place closes it; a removal
// or a move away leaves the level to say so.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

LevelWatch::~LevelWatch() {
  if (inotify_ >= 0) close(inotify_);
  if (signals_ >= 0) close(signals_);
}

bool LevelWatch::Open(const std::string& folder, const std::string& name, Failure* failure) {
  folder_ = folder;
  name_ = name;
  const sigset_t ending = EndingSignals();
  // Blocked before the signalfd exists, so a signal arriving in between stays pending and is read
  // later.
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  signals_ = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (signals_ < 0 || inotify_ < 0) {
    *failure = MakeFailure(Step::kOpen, folder, errno, "cannot watch it for changes");
    return false;
  }
  folder_watch_ = inotify_add_watch(inotify_, folder.c_str(), kFileEvents | kGoneEvents | IN_ONLYDIR);
  if (folder_watch_ < 0) {
    *failure = MakeFailure(Step::kFolder, folder, errno);
    return false;
  }
  return true;
}

bool LevelWatch::WatchHistory(const std::string& history, Failure* failure) {
  history_watch_ = inotify_add_watch(inotify_, history.c_str(), kFileEvents | IN_ONLYDIR);
  if (history_watch_ < 0) {
    *failure = MakeFailure(Step::kFolder, history, errno);
    return false;
  }
  return true;
}

LevelWatch::Event LevelWatch::Wait(Failure* failure) {
  bool changed = false;
  for (;;) {
    pollfd fds[2] = {{signals_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    // once a change is seen, only what is already there is taken with it
    const int ready = poll(fds, 2, changed ? 0 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      *failure = MakeFailure(Step::kRead, folder_, errno, "the wait for changes failed");
      return Event::kFailed;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      if (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        signal_ = static_cast<int>(info.ssi_signo);
        return Event::kSignal;
      }
    }
    if (ready == 0) return Event::kChanged;
    if (!(fds[1].revents & POLLIN)) continue;
    alignas(inotify_event) char buffer[8192];
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      *failure = MakeFailure(Step::kRead, folder_, errno, "the wait for changes failed");
      return Event::kFailed;
    }
    for (ssize_t at = 0; at < got;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in size: `len` counts the name with its padding, so the step is the header
      // plus `len`. The name comparison below stops at the first null byte and ignores that
      // padding.
      at += static_cast<ssize_t>(sizeof *event + event->len);
      if (event->wd == folder_watch_) {
        if (event->mask & (kGoneEvents | IN_IGNORED)) return Event::kFolderGone;
        // only the store: the image written beside it must not wake us
        if (event->len > 0 && name_ == event->name) changed = true;
      } else if (event->wd == history_watch_) {
        // The kernel sends IN_IGNORED when a watch has been removed, as after its folder is
        // deleted.
        if (event->mask & IN_IGNORED) {
          history_watch_ = -1;  // the history went; the store is still watched
        } else {
          changed = true;
        }
      }
    }
  }
}
