#include "screens/objedit_lines.h"

namespace {

// "PATH: reason", without the path when it is `named`, said already.
std::string Beside(const Failure& failure, const std::string& named) {
  if (failure.path.empty() || failure.path == named) return Reason(failure);
  return failure.path + ": " + Reason(failure);
}

// The store's name in a command, nothing for ./objects; in single quotes
// when the shell would take it for more than one plain word, and never
// taken for an option.
std::string StoreArgument(const std::string& name) {
  if (name == kStoreName) return "";
  const std::string store = name[0] == '-' ? "./" + name : name;
  const bool plain = store.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789_-+=.,:/@%") == std::string::npos;
  if (plain) return " " + store;
  std::string quoted = " '";
  for (char c : store) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string WaitingLine(const std::string& store) {
  return "objedit: waiting for another save of " + store + "\u2026";
}

std::string SaveMessage(const SaveReport& report) {
  const std::string& store = report.store;
  const std::string restore = "objtool restore 1" + StoreArgument(store);
  if (!report.saved()) {
    const Failure& failure = *report.failure;
    std::string line = "objedit: could not save the picture: " + Beside(failure, "");
    if (report.history_failure && failure.step == Step::kUnkeptText)
      line += " (" + Beside(*report.history_failure, failure.path) + ")";
    if (!report.picture_entry.empty()) {
      line += "; it is kept in the history: " + restore;
    } else if (report.picture_failure) {
      line += "; it could not be kept in the history either: " +
              Beside(*report.picture_failure, failure.path);
    }
    return line;
  }
  std::string lines;
  if (report.history_failure) {
    lines += "objedit: " + store + ": the old store was not kept in its history: " +
             Beside(*report.history_failure, store);
  }
  if (report.dropped_line > 0) {
    if (!lines.empty()) lines += "\n";
    lines += "objedit: " + store + ": reading stopped at line " +
             std::to_string(report.dropped_line) +
             ", so the text from there on is not in the saved store; " + restore +
             " gives the old store back";
  }
  return lines;
}

std::string UnsavedMessage(const std::string& store, const Failure* failure) {
  if (failure)
    return "objedit: the picture was not saved, nor kept in the history: " + Beside(*failure, "");
  return "objedit: the picture was not saved; it is kept in the history: objtool restore 1" +
         StoreArgument(store) + " --kind KIND puts it back";
}

std::string SignalMessage(const std::string& signal_name, bool picture, const std::string& store,
                          const Failure* failure) {
  std::string line = "objedit: ended by " + signal_name;
  if (!picture) return line;
  // the same facts as a key's ending, after the signal's name
  const std::string unsaved = UnsavedMessage(store, failure);
  return line + "; " + unsaved.substr(std::string("objedit: ").size());
}
