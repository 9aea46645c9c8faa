// placeholder until the editor lands
#include "screens/editor.h"

#include "screens/way_out.h"

void Making(int) { LeaveProgram(1, "objedit: the editor is not built yet"); }
