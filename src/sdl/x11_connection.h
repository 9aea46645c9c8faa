// What becomes of Xlib's errors in objedit's window. Xlib's default
// handlers print a line of their own and end the process; two of their
// cases are taken otherwise here.
#pragma once

#include <SDL.h>

#include <string>

// Installs the handler of X protocol errors, before SDL opens its
// connections: SDL's X driver keeps the handler it finds and puts it back
// as it closes them, which is when the error below is read.
//
// SDL 2.26 wakes its own SDL_WaitEvent by sending the window a message
// through a second X connection. When the event that ends objedit is the
// one that woke it, the window can be destroyed before the server reads
// that message; the server then answers BadWindow, which Xlib's default
// handler turns into exit status 1 while SDL shuts down. The message is
// moot by then: this one error is dropped, every other goes on as before.
void DropWakeupErrors();

// Once `window` is open through X: a lost connection to its server (the
// server ended, or the window's client was killed) calls `lost` once, with
// why, instead of Xlib's line and exit. The connection then stays dead:
// every later call on it fails at once, and the caller uses it no more but
// to close the window. Nothing happens outside X.
void SurviveLostConnection(SDL_Window* window, void (*lost)(const std::string& reason));

// The window's connection is closed: a later connection is not taken for it.
void ForgetLostConnection();
