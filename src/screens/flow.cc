/*
 * Runs the screens as a loop: each returns a Next that names the screen to run after it and
 * carries its arguments, until one carries the program's ending.
 */
#include "screens/flow.h"

#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "screens/save_dialog.h"
#include "store/store.h"
#include "store/unsaved_picture.h"

Ending RunFlow(const std::string& store) {
  if (!StartUp()) return Ending{1, "objedit: cannot open a window: " + ScreenFailure()};
  return RunScreens(RunMainMenu(), store);
}

Ending RunScreens(Next next, const std::string& store) {
  // the picture of this run, kept in the history while it is edited
  UnsavedPicture unsaved(store);
  for (;;) {
    switch (next.screen) {
      case Next::kEditor:
        // The save dialog gets the same unsaved object, so it works with the entry that the
        // editor's strokes updated.
        next = Making(next.n, store, &unsaved);
        break;
      case Next::kSaveDialog:
        next = SaveDialog(next.picture, store, next.untouched, &unsaved, next.kind);
        break;
      case Next::kOpenDialog:
        next = OpenFile(store);
        break;
      case Next::kEnd:
        return next.ending;
    }
  }
}
