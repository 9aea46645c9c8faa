// On a console the hints are objtool's commands.
#include "screens/objedit_hints.h"

#include "store/store_paths.h"

std::string PutBackHint(const std::string& entry, const std::string& store) {
  return RestoreCommandFor(entry, store);
}

std::string PutBackAsKindHint(const std::string& entry, const std::string& store) {
  // KIND stays a literal placeholder for the user to replace, since no kind is known here.
  return RestoreCommandFor(entry, store) + " --kind KIND";
}

// No space is added after "history", so the separator has to come from StoreArgument.
std::string ListingHint(const std::string& store) { return "objtool history" + StoreArgument(store); }

std::string HistoryFailedText(const Failure& failure, const std::string& named) {
  return PathAndReason(failure, named);
}
