#include "screens/flow.h"

#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "screens/save_dialog.h"
#include "store/store.h"
#include "store/unsaved_picture.h"

Ending RunFlow() {
  if (!StartUp()) return Ending{1, "objedit: cannot open a window: " + ConsoleFailure()};
  return RunScreens(RunMainMenu());
}

Ending RunScreens(Next next) {
  // the picture of this run, kept in the history while it is edited
  UnsavedPicture unsaved(kStoreName);
  for (;;) {
    switch (next.screen) {
      case Next::kEditor:
        next = Making(next.n, &unsaved);
        break;
      case Next::kSaveDialog:
        next = SaveDialog(next.picture, &unsaved);
        break;
      case Next::kOpenDialog:
        next = OpenFile();
        break;
      case Next::kEnd:
        return next.ending;
    }
  }
}
