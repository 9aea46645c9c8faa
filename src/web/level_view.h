// The page's level beside the canvas (level_view.cc), drawn again by the
// program itself before it waits for input.
#pragma once

namespace level_view {

// Reads the store and the picture being edited when the files changed
// since the last read, and draws the level when anything it is drawn from
// changed. It writes nothing; it is called from the run itself, before the
// wait for input, with no input queued.
void BeforeWait();

// The level's entry in the part loaded after the first frame
// (deferred_part.h), called only once that is linked: draws the level,
// reading the files first when `read_files`, else from what was last read.
// Its two callers keep the link's optimizer from inlining it, which would
// leave the build no entry of that name to split at.
void DrawLevel(bool read_files);

}  // namespace level_view
