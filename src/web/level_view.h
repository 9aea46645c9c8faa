// The page's level beside the canvas (level_view.cc), drawn again by the
// program itself before it waits for input.
#pragma once

namespace level_view {

// Reads the store and the picture being edited when the files changed
// since the last read, and draws the level when anything it is drawn from
// changed. It writes nothing; it is called from the run itself, before the
// wait for input, with no input queued.
void BeforeWait();

}  // namespace level_view
