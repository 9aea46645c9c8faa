#include "screens/way_out.h"

#include <cstdio>

#include "display/backend.h"
#include "display/vga.h"

int LeaveProgram(const Ending& ending, bool desktop) {
  mouse_close();
  vga_setmode(kTextMode);
  if (!ending.message.empty()) std::fprintf(stderr, "%s\n", ending.message.c_str());
  // a user who asked objedit to stop (a logout) is not kept by a box
  if (!desktop || ending.message.empty() || ScreenStopSignal()) return ending.status;
  backend::ShowMessage(ending.message, ending.status != 0);
  // a stop signal while the box was up has ended it: the line is written
  // and the picture kept already
  if (const int signal = ScreenStopSignal()) return 128 + signal;
  return ending.status;
}
