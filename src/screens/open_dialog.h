// The open dialog: the three stored pictures as previews under their kind
// buttons.
#pragma once

// Returns the chosen kind plus one (1 wall, 2 floor, 3 player); a key ends
// the program instead.
int OpenFile();
