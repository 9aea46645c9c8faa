// The object editor, which ends in the save dialog.
#pragma once

#include <string>

#include "screens/next.h"
#include "store/store.h"

class UnsavedPicture;

// Paints a picture that starts as the n-th picture stored in `store` (0:
// all black, 1 to 3: wall, floor, player). A key hands it to the save
// dialog, saying whether it is still the picture it started as; the save
// dialog ends the program: the editor is never entered again. With
// `unsaved`, the picture is kept there at the end of each stroke and as it
// is handed on.
Next Making(int n, const std::string& store = kStoreName, UnsavedPicture* unsaved = nullptr);
