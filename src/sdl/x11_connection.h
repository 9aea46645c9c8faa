// The window's connection to the X server: what becomes of its loss, and
// objedit's own wait for input on it, in place of SDL_WaitEvent.
//
// Xlib's default handler of a lost connection prints a line of its own and
// ends the process. For the window's connection the screens end instead,
// as for any lost screen, keeping the picture. That handler may return only
// for a connection that was told beforehand; SDL 2.26 has a second one,
// through which it wakes its SDL_WaitEvent whenever an event is pushed
// while it waits, so a server that ends could be found gone there first.
// objedit therefore waits on the window's connection itself: SDL never uses
// the second one, and the window's connection alone finds the server gone,
// whether the server ended or the window's client was killed.
#pragma once

#include <SDL.h>

#include <initializer_list>
#include <string>

// Once `window` is open: a lost connection to its server calls `lost` once,
// with why, instead of Xlib's line and exit. The connection then stays dead:
// every later call on it fails at once, and the caller uses it no more but
// to close the window. False, and nothing done, when the window is not shown
// through X.
bool UseWindowConnection(SDL_Window* window, void (*lost)(const std::string& reason));

// The window's connection is closed: a later connection is not taken for it.
void ForgetWindowConnection();

// Sends what was asked of the server, then sleeps until the connection has
// something to read (its end too) or one of `wake_fds` (-1: none) is
// readable; at once when events are already waiting. A signal ends it too.
void WaitForConnection(std::initializer_list<int> wake_fds);
