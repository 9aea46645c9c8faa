// In the browser the hints name the page's own controls: "Kept pictures"
// lists the history, and its "Put back" form takes an entry by the stamp
// printed here, typed or picked from the list, and its "as" menu chooses
// the kind a picture goes back as. The history's files are the page's own,
// in no place its user sees: a line names them "this browser's kept
// pictures", never by their paths.
#include "screens/objedit_hints.h"

#include "store/store_history.h"

std::string PutBackHint(const std::string& entry, const std::string&) {
  return "Kept pictures \u2192 Put back " + EntryStamp(entry);
}

std::string PutBackAsKindHint(const std::string& entry, const std::string&) {
  return "Kept pictures \u2192 Put back " + EntryStamp(entry) + " with a kind";
}

std::string ListingHint(const std::string&) { return "Kept pictures"; }

std::string HistoryFailedText(const Failure& failure, const std::string&) {
  return "this browser's kept pictures: " + Reason(failure);
}
