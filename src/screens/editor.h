// The object editor, which ends in the save dialog.
#pragma once

#include "screens/next.h"

class UnsavedPicture;

// Paints a picture that starts as the n-th stored picture (0: all black,
// 1 to 3: wall, floor, player). A key hands it to the save dialog, which
// ends the program: the editor is never entered again. With `unsaved`, the
// picture is kept there at the end of each stroke and as it is handed on.
Next Making(int n, UnsavedPicture* unsaved = nullptr);
