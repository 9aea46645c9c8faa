#include "screens/way_out.h"

#include <cstdio>
#include <cstdlib>

#include "display/vga.h"

void LeaveProgram(int status, const std::string& message) {
  mouse_close();
  vga_setmode(kTextMode);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(status);
}

void LeaveLostScreen() { LeaveProgram(1, "objedit: " + ConsoleFailure()); }
