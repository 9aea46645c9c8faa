/*
 * Builds the Next values by which one screen hands on to another or to the end. The plain builders
 * fill only the fields their screen needs and leave the rest at their defaults. The two abnormal
 * ends first settle what becomes of the edited picture in the history, then word the outcome
 * through objedit_lines and pass it to ToEnd.
 */
#include "screens/next.h"

#include "display/stop_signals.h"
#include "display/vga.h"
#include "screens/objedit_lines.h"
#include "store/store.h"
#include "store/unsaved_picture.h"

Next ToEditor(int n) {
  Next next;
  next.screen = Next::kEditor;
  next.n = n;
  return next;
}

Next ToSaveDialog(const ObjectImage& picture, bool untouched, int kind) {
  Next next;
  next.screen = Next::kSaveDialog;
  next.picture = picture;
  next.untouched = untouched;
  next.kind = kind;
  return next;
}

Next ToOpenDialog() {
  Next next;
  next.screen = Next::kOpenDialog;
  return next;
}

Next ToEnd(int status, const std::string& message) {
  Next next;
  // screen stays at its default kEnd and saved_kind at -1; SaveDialog sets the latter itself after
  // a save.
  next.ending = Ending{status, message};
  return next;
}

Next ToEndOfLostScreen(const ObjectImage* picture, UnsavedPicture* unsaved,
                       const std::string& store, int kind) {
  const std::string& reason = ScreenFailure();
  if (!picture || !unsaved) {
    if (unsaved) unsaved->Drop();
    return ToEnd(1, LostScreenMessage(reason, false, store, kind, nullptr));
  }
  // the screen is gone, not the program: the entry keeps it all
  Failure failure;
  const bool kept = unsaved->Update(*picture, kind, &failure);
  return ToEnd(1, LostScreenMessage(reason, true, store, kind, kept ? nullptr : &failure,
                                    unsaved->entry()));
}

Next ToEndBySignal(int signal, const ObjectImage* picture, UnsavedPicture* unsaved,
                   const std::string& store, int kind) {
  const std::string name = StopSignalName(signal);
  if (!picture) return ToEnd(128 + signal, SignalMessage(name, false, store, -1, nullptr));
  Failure failure;
  std::string entry;
  const bool kept = KeepPicture(store, kind, *picture, &failure, &entry);
  // Dropped only once the picture is kept under another entry; a failed keep leaves this one
  // alone.
  if (kept && unsaved) unsaved->Drop();
  return ToEnd(128 + signal,
               SignalMessage(name, true, store, kind, kept ? nullptr : &failure, entry));
}
