// A failure a user can meet, as a value: the step that failed, the path it
// concerns, errno where there is one and a short detail. The text that
// names no path comes from Reason(); each program puts the path and its
// own name around it, in one place.
#pragma once

#include <ostream>
#include <string>

enum class Step {
  kOpen,         // a file could not be opened
  kCreate,       // a new file could not be made
  kMakeFolder,   // a folder could not be made
  kFolder,       // the folder of the path could not be opened or found
  kLink,         // a symbolic link could not be followed
  kLock,         // the folder's lock could not be taken
  kWait,         // another save held the lock too long; detail: how long
  kWaitStopped,  // the wait for another save was given up at a stop signal
  kRead,
  kWrite,
  kReserve,      // space for a write in place could not be reserved
  kMode,         // the permissions could not be set
  kFlush,        // fsync of the file failed
  kClose,
  kRename,       // the new file could not be put in place
  kFlushFolder,  // fsync of the folder failed
  kIsDirectory,
  kNotRegular,
  kReadOnly,
  kTerminal,     // an image is not written to a terminal
  kHistory,      // no history folder; detail: why
  kUnkeptText,   // text a save would drop could not be kept; detail: its line
  kImage,        // the image could not be made; detail: libpng's words
  kRefused,      // the file's content is refused; detail: why
  kNoEntry,      // the store's history has no such entry; detail: the entry asked for
  kAmbiguousEntry,  // a stamp names two entries; detail: their names, a space between
  kEmptyHistory,  // the store's history holds no entry to restore from
  kUnsafeFolder,  // a history folder not the user's own; detail: why
  kPathRewritten,  // a history's missing or damaged store-path was written again
};

struct Failure {
  Step step = Step::kOpen;
  std::string path;  // "" when it concerns no file
  int error = 0;     // errno, or 0
  std::string detail;
};

inline Failure MakeFailure(Step step, const std::string& path, int error = 0,
                           const std::string& detail = "") {
  return Failure{step, path, error, detail};
}

// A path as a line shows it: as it is, unless it holds a control
// character (a newline, a tab, an escape), which would split the line or
// act on the terminal; then quoted as bash's $'...' takes it back, with
// \n, \t, \xHH, \\ and \' for them, so that a message stays one line.
std::string ShownPath(const std::string& path);

// Whether `text` holds a control character.
bool HoldsControl(const std::string& text);

// What went wrong without the path: "could not write: No space left on
// device", "is a directory".
std::string Reason(const Failure& failure);

// "PATH: reason"; only the reason when the failure concerns no file or the
// file `named`, which the line names already.
std::string PathAndReason(const Failure& failure, const std::string& named = "");

// "PATH: reason", for test messages.
std::ostream& operator<<(std::ostream& out, const Failure& failure);
