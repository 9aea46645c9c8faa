#include "screens/next.h"

#include "display/vga.h"

Next ToEditor(int n) {
  Next next;
  next.screen = Next::kEditor;
  next.n = n;
  return next;
}

Next ToSaveDialog(const ObjectImage& picture, bool untouched) {
  Next next;
  next.screen = Next::kSaveDialog;
  next.picture = picture;
  next.untouched = untouched;
  return next;
}

Next ToOpenDialog() {
  Next next;
  next.screen = Next::kOpenDialog;
  return next;
}

Next ToEnd(int status, const std::string& message) {
  Next next;
  next.ending = Ending{status, message};
  return next;
}

Next ToEndOfLostScreen() { return ToEnd(1, "objedit: " + ConsoleFailure()); }
