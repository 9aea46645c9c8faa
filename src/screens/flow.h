// The flow between the four screens: start-up and the main menu, then each
// screen that the one before hands on to, up to the end of the program.
#pragma once

#include <string>

#include "screens/next.h"
#include "store/store.h"

// Start-up, the main menu and the screens they lead to, on the store at
// `store`. Returns how the program ends, with the screen still shown (or
// never opened): the way out (way_out.h) gives it back.
Ending RunFlow(const std::string& store = kStoreName);

// The screens from `next` on, up to the end.
Ending RunScreens(Next next, const std::string& store = kStoreName);
