// The save dialog: "What is it?" over the three kind buttons. A press on a
// kind saves the picture in that kind's place and ends the program; a key
// ends it without saving, keeping the picture in the store's history.
#include "screens/save_dialog.h"

#include <cstdio>
#include <string>

#include "display/button.h"
#include "display/pointer.h"
#include "display/primitives.h"
#include "display/stop_signals.h"
#include "display/targets.h"
#include "display/vga.h"
#include "screens/objedit_lines.h"
#include "store/store.h"
#include "store/unsaved_picture.h"

namespace {

// Kind button i spans x 210 + 80i to 290 + 80i, so neighbours share an edge
// column that lies in neither interior.
constexpr int kKindLeft = 210;
constexpr int kKindStep = 80;
constexpr int kKindTop = 220;
constexpr int kKindBottom = 270;
constexpr int kButtonColour = 1;

constexpr int kPromptX = 270;
constexpr int kPromptY = 200;
constexpr const char* kPrompt = "What is it?";
// Written over the prompt after every mouse event: the same first eleven
// characters repair what the erased pointer blackened.
constexpr const char* kPromptAgain = "What is it??";

// A save that waits for another one says so at once.
void TellWaiting(const std::string& store) {
  std::fprintf(stderr, "%s\n", WaitingLine(store).c_str());
}

// Ends the program without saving; the picture goes to the store's
// history, as the picture of the kind it started from, so that a key
// pressed by mistake loses nothing. An untouched picture is in the store
// already, or all black: nothing to keep.
Next LeaveWithoutSaving(const ObjectImage& picture, const std::string& store, bool untouched,
                        UnsavedPicture* unsaved, int kind) {
  if (untouched) {
    if (unsaved) unsaved->Drop();
    return ToEnd();
  }
  Failure failure;
  std::string entry;
  const bool kept = KeepPicture(store, kind, picture, &failure, &entry);
  if (kept && unsaved) unsaved->Drop();
  return ToEnd(0, UnsavedMessage(store, kind, kept ? nullptr : &failure, entry));
}

}  // namespace

Next SaveDialog(const ObjectImage& picture, const std::string& store, bool untouched,
                UnsavedPicture* unsaved, int kind) {
  Button kinds[kKindCount];
  // the mouse is not moved: the pointer stands where the mouse really is
  RememberedPosition pointer{mouse_getx(), mouse_gety()};

  gl_clearscreen(0);
  gl_write(kPromptX, kPromptY, kPrompt);
  for (int i = 0; i < kKindCount; ++i) {
    kinds[i].SetValues(kKindLeft + kKindStep * i, kKindTop, kKindLeft + kKindStep * (i + 1),
                       kKindBottom, kButtonColour, kKindNames[i]);
  }
  for (const Button& button : kinds) DrawButton(button);
  SetButtonTargets("kinds", kinds, kKindCount);

  for (;;) {
    if (mouse_update()) {
      DrawPointer(pointer.x, pointer.y, kEraseColour);
      pointer = {mouse_getx(), mouse_gety()};
      // the three buttons grown by 9 pixels on every side
      const Button& first = kinds[0];
      const Button& last = kinds[kKindCount - 1];
      if (InsideMargin(pointer.x, pointer.y, first.getX(), first.getY(), last.getX2(),
                       last.getY2())) {
        for (const Button& button : kinds) DrawButton(button);
      }
      gl_write(kPromptX, kPromptY, kPromptAgain);

      if (mouse_getbutton()) {
        for (int kind = 0; kind < kKindCount; ++kind) {
          if (!InsideStrictly(pointer.x, pointer.y, kinds[kind])) continue;
          ButtonPress(kinds[kind]);
          ShowScreenNow();  // the save may wait for the disk or the lock
          SaveSettings settings;
          settings.waiting = TellWaiting;
          // a user who asks to stop does not wait for another save: the
          // picture is kept in the history instead
          settings.stop_waiting = [] { return ScreenStopSignal() != 0; };
          const SaveReport report =
              RewriteStore(static_cast<ObjectKind>(kind), picture, settings, store);
          // saved, or kept in the history with its kind: the entry goes
          if (unsaved && (report.saved() || !report.picture_entry.empty())) unsaved->Drop();
          // a signal during the save is told once the save is done or given up
          if (const int signal = ScreenStopSignal())
            return ToEnd(128 + signal, SignalSaveMessage(StopSignalName(signal), report));
          Next end = ToEnd(report.saved() ? 0 : 1, SaveMessage(report));
          if (report.saved()) end.ending.saved_kind = kind;
          return end;
        }
      }
    }
    // drawn on every pass, event or not
    DrawPointer(pointer.x, pointer.y, kPointerColour);
    if (vga_getkey()) return LeaveWithoutSaving(picture, store, untouched, unsaved, kind);
    if (ScreenLost())
      return ToEndOfLostScreen(untouched ? nullptr : &picture, unsaved, store, kind);
    if (const int signal = ScreenStopSignal()) {
      return ToEndBySignal(signal, &picture, unsaved, store, kind);
    }
  }
}
