// What a screen hands on as it ends: the next screen with what that one
// needs, or the end of the program.
#pragma once

#include <string>

#include "store/object_image.h"
#include "store/store.h"

class UnsavedPicture;

// How the program ends: its exit status and the one line, if any, that it
// leaves on standard error.
struct Ending {
  int status = 0;
  std::string message;  // empty: nothing is printed
  int saved_kind = -1;  // the kind the picture was saved as; -1: nothing saved
};

struct Next {
  enum Screen { kEditor, kSaveDialog, kOpenDialog, kEnd };
  Screen screen = kEnd;
  int n = 0;               // kEditor: how many stored pictures Making reads
  ObjectImage picture{};   // kSaveDialog: the edited picture
  bool untouched = false;  // kSaveDialog: it is the picture the editor started as
  int kind = -1;           // kSaveDialog: the kind it started from; -1 for a new one
  Ending ending;           // kEnd
};

Next ToEditor(int n);
Next ToSaveDialog(const ObjectImage& picture, bool untouched = false, int kind = -1);
Next ToOpenDialog();
Next ToEnd(int status = 0, const std::string& message = "");
// The end once the screen was lost (ScreenLost): status 1 and why. A
// `picture` being edited stays in the history in the entry of `unsaved`,
// brought up to date, with the `kind` it started from (-1: a new one), and
// the line tells how to get it back from the history of `store`; without
// one (nothing was changed) the entry goes.
Next ToEndOfLostScreen(const ObjectImage* picture = nullptr, UnsavedPicture* unsaved = nullptr,
                       const std::string& store = kStoreName, int kind = -1);
// The end once a stop signal was caught (ScreenStopSignal): status 128 +
// the signal's number and a line naming it. A `picture` being edited is
// kept in the history of `store` first, with the `kind` it started from
// (-1: a new one), and `unsaved` (if given) dropped once it is.
Next ToEndBySignal(int signal, const ObjectImage* picture = nullptr,
                   UnsavedPicture* unsaved = nullptr, const std::string& store = kStoreName,
                   int kind = -1);
