#include "screens/flow.h"

#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "screens/save_dialog.h"

Ending RunFlow() {
  if (!StartUp()) return Ending{1, "objedit: cannot open a window: " + ConsoleFailure()};
  return RunScreens(RunMainMenu());
}

Ending RunScreens(Next next) {
  for (;;) {
    switch (next.screen) {
      case Next::kEditor:
        next = Making(next.n);
        break;
      case Next::kSaveDialog:
        next = SaveDialog(next.picture);
        break;
      case Next::kOpenDialog:
        next = OpenFile();
        break;
      case Next::kEnd:
        return next.ending;
    }
  }
}
