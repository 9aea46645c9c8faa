// The picture being edited in objedit, as a level shows it: objtool level
// --follow and the page's level view take it alike from the store's
// history.
#pragma once

#include <sys/stat.h>

#include "image/level.h"
#include "store/store_history.h"

// The newest "unsaved" entry of the store's history (the editor's picture
// after its last stroke), unless the store `store` changed after it was
// kept (by a run that never ended, or a save since): it takes the place of
// the kind it was opened from, or is the loose picture when it has none.
// Nothing changes when there is no such entry.
void TakeEditedPicture(const StoreHistory& history, const struct stat& store,
                       LevelPictures* pictures);
