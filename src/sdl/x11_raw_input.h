// SDL's X driver asks the server, as it starts, for the raw motion and
// button events of every pointer on the whole screen. It reads them only
// for its relative mouse mode and its global mouse state, neither of which
// objedit uses, yet each move of the mouse then arrives twice: once for
// the window and once raw, each read, decoded and dropped. After a burst
// of motion that doubles the work of catching up.
#pragma once

#include <SDL.h>

// Tells the X server to send this connection no raw pointer events.
// Nothing happens outside X, or where the server has no XInput 2; a
// failure leaves the events coming, as SDL asked for them.
void StopRawPointerEvents(SDL_Window* window);
