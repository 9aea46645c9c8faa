/*
 * Turns a Failure into the words a user reads. Reason starts from the fixed phrase of the step and
 * adds errno's text and the detail, with a few steps worded wholly on their own. PathAndReason
 * puts the path before it, quoted by ShownPath where a control character would break the line, and
 * the stream operator prints that result.
 */
#include "files/failure.h"

#include "files/file_system.h"

#include <cerrno>
#include <cstring>

namespace {

// An empty phrase leaves the words to errno or to the detail; Reason fills in a phrase of its own
// when errno is 0 as well.
const char* StepText(Step step) {
  switch (step) {
    case Step::kOpen: return "";  // the errno says it: "No such file or directory"
    case Step::kCreate: return "could not create";
    case Step::kMakeFolder: return "could not make the folder";
    case Step::kFolder: return "could not open its folder";
    case Step::kLink: return "could not follow the link";
    case Step::kLock: return "could not lock its folder";
    case Step::kWait: return "another save did not end within";
    case Step::kWaitStopped: return "gave up waiting for another save";
    case Step::kRead: return "could not read";
    case Step::kWrite: return "";  // "No space left on device"
    case Step::kReserve: return "could not reserve space";
    case Step::kMode: return "could not set the permissions";
    case Step::kFlush: return "could not flush to disk";
    case Step::kClose: return "could not close";
    case Step::kRename: return "could not put the new file in place";
    case Step::kFlushFolder: return "could not flush its folder to disk";
    case Step::kIsDirectory: return "is a directory";
    case Step::kNotRegular: return "is not a regular file";
    case Step::kReadOnly: return "is read-only";
    case Step::kTerminal: return "is a terminal; a PNG image is not written to a terminal";
    case Step::kHistory: return "has no history folder";
    case Step::kUnkeptText: return "holds text from line";
    case Step::kImage: return "could not make the PNG image";
    case Step::kRefused: return "";  // the detail says it: "not a PNG image"
    case Step::kNoEntry: return "no entry";
    case Step::kAmbiguousEntry: return "two entries";
    case Step::kEmptyHistory: return "has no history to restore from";
    case Step::kUnsafeFolder: return "refused as a history folder";
    case Step::kPathRewritten: return "was missing or damaged and is written again";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn about a new step without a phrase.
  return "failed";
}

}  // namespace

bool HoldsControl(const std::string& text) {
  // Taken as unsigned, bytes from 0x80 up (the parts of a UTF-8 letter) do not count as control
  // characters; as signed ones they would be below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::string ShownPath(const std::string& path) {
  if (!HoldsControl(path)) return path;
  std::string quoted = "$'";
  for (unsigned char c : path) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\\' || c == '\'') {
      // Escaped only inside the quoted form: a path with a quote but no control character was
      // returned unchanged above.
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      quoted += "\\x";
      // High half, then low half: 0x1b becomes \x1b. Two digits are written each time, and bash
      // reads at most two, so a digit that follows in the path is not swallowed.
      quoted += kHex[c >> 4];
      quoted += kHex[c & 15];
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "'";
}

// The steps whose wording does not fit the pattern "phrase: errno (detail)" return first; the rest
// fall through to the pattern at the end.
std::string Reason(const Failure& failure) {
  if (failure.step == Step::kReserve && failure.error == EOPNOTSUPP)
    return "could not write in place: its file system cannot reserve space";
  if (failure.step == Step::kUnkeptText)
    return "holds text from line " + failure.detail +
           " on that this save would drop, and its history could not keep a copy";
  if (failure.step == Step::kRefused) return failure.detail;
  if (failure.step == Step::kNoEntry) return "no entry " + failure.detail + " in its history";
  if (failure.step == Step::kAmbiguousEntry) {
    const size_t space = failure.detail.find(' ');
    const std::string first = failure.detail.substr(0, space);
    // Without a space the first name is the whole detail and the second stays empty.
    const std::string second = space == std::string::npos ? "" : failure.detail.substr(space + 1);
    return "the stamp " + first.substr(0, 23) + " names two entries in its history, " + first +
           " and " + second;
  }
  std::string text = StepText(failure.step);
  if (failure.step == Step::kWait) return text + " " + failure.detail;
  // where the flush reaches no disk, what it reaches says it, errno after
  if (failure.step == Step::kFlush || failure.step == Step::kFlushFolder) {
    // Null means the platform has no words of its own, and the flush is then told by the general
    // pattern below.
    const char* words = FlushFailureWords(failure.step == Step::kFlushFolder, failure.error);
    if (words) return std::string(words) + " (" + std::strerror(failure.error) + ")";
  }
  if (failure.step == Step::kTerminal && failure.path.empty()) return "standard output " + text;
  // Of the steps with an empty phrase only kOpen and kWrite get this far, as kRefused returned
  // above.
  if (text.empty() && failure.error == 0) text = failure.step == Step::kOpen ? "could not open"
                                                                             : "could not write";
  // kRead with EIO gives "could not read: Input/output error"; kWrite with ENOSPC gives only "No
  // space left on device", with no colon before it.
  if (failure.error != 0) text += (text.empty() ? "" : ": ") + std::string(std::strerror(failure.error));
  // The detail stands in brackets after errno's text, or after a colon where there is no errno.
  if (!failure.detail.empty()) text += (failure.error != 0 ? " (" : ": ") + failure.detail +
                                       (failure.error != 0 ? ")" : "");
  return text;
}

std::string PathAndReason(const Failure& failure, const std::string& named) {
  if (failure.path.empty() || failure.path == named) return Reason(failure);
  return ShownPath(failure.path) + ": " + Reason(failure);
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
  return out << PathAndReason(failure);
}
