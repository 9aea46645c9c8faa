// placeholder until the open dialog lands
#include "screens/open_dialog.h"

#include "screens/way_out.h"

int OpenFile() { LeaveProgram(1, "objedit: the open dialog is not built yet"); }
