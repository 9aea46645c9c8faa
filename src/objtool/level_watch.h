// What `objtool level --follow` waits for: a change of the store (a save
// renames a new file over it), a change in the store's history (the
// editor's picture after each stroke), or a signal that ends it. It waits
// on inotify and a signalfd in one poll, so nothing is spent while nothing
// changes.
#pragma once

#include <string>

#include "files/failure.h"

class LevelWatch {
 public:
  LevelWatch() = default;
  LevelWatch(const LevelWatch&) = delete;
  LevelWatch& operator=(const LevelWatch&) = delete;
  ~LevelWatch();

  // Blocks SIGINT, SIGTERM and SIGHUP, so that they are only read here,
  // and watches the file `name` in `folder`. False with *failure.
  bool Open(const std::string& folder, const std::string& name, Failure* failure);
  // Also watches every file of the folder `history`; false with *failure,
  // and the store is still watched.
  bool WatchHistory(const std::string& history, Failure* failure);

  enum class Event {
    kChanged,     // the store or the history changed: draw again
    kSignal,      // an ending signal came: signal() says which
    kFolderGone,  // the store's folder was removed or moved away
    kFailed,      // the wait itself failed: *failure says why
  };
  // Waits for the next event; changes that come together are one.
  Event Wait(Failure* failure);
  int signal() const { return signal_; }

 private:
  int inotify_ = -1;
  int signals_ = -1;
  int folder_watch_ = -1;
  int history_watch_ = -1;
  std::string folder_;
  std::string name_;
  int signal_ = 0;
};
