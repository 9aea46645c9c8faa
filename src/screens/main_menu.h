// Start-up and the main menu.
#pragma once

// Enters the graphics mode, sets up font, colours and mouse, draws the menu
// and the pointer at (300, 240).
void StartUp();

// The menu loop. Ends the program on "Exit" or a key; goes on into the
// editor on "New Object" and "Open Object". Never returns.
[[noreturn]] void RunMainMenu();
