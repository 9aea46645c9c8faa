// On a console the kind is chosen with restore's --kind.
#include "objtool/restore_hints.h"

#include "objtool/objtool_lines.h"

std::string NoKindLine(const std::string& entry) {
  return objtool::UsageLine("restore", "entry " + entry +
                                           " is a picture that was never given a kind; say "
                                           "where it goes with --kind K");
}
