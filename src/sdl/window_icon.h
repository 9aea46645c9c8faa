// The window's icon: objedit's, the desktop's icon drawn again.
#pragma once

#include <SDL.h>

// Gives `window` the icon. A window without it still works: a failure here
// only leaves the icon out.
void SetWindowIcon(SDL_Window* window);
