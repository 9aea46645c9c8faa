// The part of the program that the first frame does not need: the server
// behind the page's buttons (ServeStoreRequest) and the level's drawing
// (level_view). The build moves them into a second module that the page
// links after the first frame (split_deferred.py, which names their
// entries); until then each entry is a stand-in that must not be called.
#pragma once

namespace deferred_part {

// True once the page has linked the second module, and only then may an
// entry be called.
bool Linked();

}  // namespace deferred_part
