// Start-up and the main menu.
#pragma once

#include "screens/next.h"

// Enters the graphics mode, sets up font, colours and mouse and writes the
// menu's texts. False, and nothing more done, when no screen can be shown
// (ScreenFailure says why).
bool StartUp();

// The menu loop, with the pointer drawn at (300, 240) first. Hands on to
// the editor with a blank picture on "New Object", to the open dialog on
// "Open Object", to the end on "Exit" or a key. The menu is shown once.
Next RunMainMenu();
