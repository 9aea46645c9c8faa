#include "screens/way_out.h"

#include <cstdio>

#include "display/backend.h"
#include "display/vga.h"

int LeaveProgram(const Ending& ending, bool desktop) {
  mouse_close();
  vga_setmode(kTextMode);
  if (!ending.message.empty()) std::fprintf(stderr, "%s\n", ending.message.c_str());
  if (desktop && !ending.message.empty()) backend::ShowMessage(ending.message, ending.status != 0);
  return ending.status;
}
