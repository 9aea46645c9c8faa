// The open dialog: the three stored pictures as previews under their kind
// buttons.
#pragma once

#include "screens/next.h"

// Hands on to the editor with the chosen kind plus one (1 wall, 2 floor,
// 3 player), the number of stored pictures Making reads; a key ends the
// program instead.
Next OpenFile();
