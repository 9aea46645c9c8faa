// The open dialog: the three pictures stored in `store` as previews under
// their kind buttons.
#pragma once

#include <string>

#include "screens/next.h"
#include "store/store.h"

// Hands on to the editor with the chosen kind plus one (1 wall, 2 floor,
// 3 player), the number of stored pictures Making reads; a key ends the
// program instead.
Next OpenFile(const std::string& store = kStoreName);
