#include "screens/way_out.h"

#include <cstdio>

#include "display/vga.h"

int LeaveProgram(const Ending& ending) {
  mouse_close();
  vga_setmode(kTextMode);
  if (!ending.message.empty()) std::fprintf(stderr, "%s\n", ending.message.c_str());
  return ending.status;
}
