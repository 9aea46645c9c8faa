/*
 * Asks the page's script afresh on each call whether the second module is linked.
 */
#include "web/deferred_part.h"

#include <emscripten.h>

namespace {

EM_JS(int, PageDeferredLinked, (), { return Module.objeditPage.deferredLinked() ? 1 : 0; });

}  // namespace

namespace deferred_part {

bool Linked() { return PageDeferredLinked() != 0; }

}  // namespace deferred_part
