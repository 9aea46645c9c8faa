// The page's level beside the canvas (level_view.cc), drawn again by the
// program itself before it waits for input.
#pragma once

namespace level_view {

// Reads the store and the picture being edited, and draws the level where
// anything it is drawn from changed; it may suspend the run as any read or
// write of the files may, so it is called only from the run itself.
void BeforeWait();

}  // namespace level_view
