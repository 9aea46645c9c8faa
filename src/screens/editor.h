// The object editor, which ends in the save dialog.
#pragma once

// Paints a picture that starts as the n-th stored picture (0: all black,
// 1 to 3: wall, floor, player), then asks for its kind and saves it.
// Never returns: the program ends in the save dialog.
[[noreturn]] void Making(int n);
