// The object editor, which ends in the save dialog.
#pragma once

#include <string>

#include "screens/next.h"
#include "store/store.h"

// Paints a picture that starts as the n-th picture stored in `store` (0:
// all black, 1 to 3: wall, floor, player). A key hands it to the save
// dialog, saying whether it is still the picture it started as; the save
// dialog ends the program: the editor is never entered again.
Next Making(int n, const std::string& store = kStoreName);
