// objedit in the browser: the store "objects" and its history live in a
// home folder kept in the browser's storage (IndexedDB), and the flow runs
// on them as it does on Linux. Its end lines go to the page (standard
// error), which then offers to start again.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "display/backend.h"
#include "screens/flow.h"
#include "screens/way_out.h"
#include "store/object_image.h"
#include "store/store.h"
#include "web/page_requests.h"
#include "web/store_upload.h"

namespace {

// The home folder: the store, and the history under .local/state.
constexpr char kHome[] = "/home/objedit";

// Makes the home folder `home` and starts reading into it what the
// browser's storage keeps (src/web/browser_storage.js, which from then on
// writes each change of this tab back). The menu is drawn meanwhile; the
// program's input waits for the read.
EM_JS(void, StartReadingStorage, (const char* home), {
  Module.objeditStorage.mount(UTF8ToString(home));
});

// The largest file "Open objects…" reads in; the page refuses a larger one
// unread.
EM_JS(void, TellLargestUpload, (double bytes), { Module.objeditLargestUpload = bytes; });

// `saved_as`: the kind's name, or "" when nothing was saved.
EM_JS(void, FlowEnded, (int status, const char* saved_as), {
  if (Module.objeditPage) Module.objeditPage.ended(status, UTF8ToString(saved_as));
});

}  // namespace

int main() {
  StartReadingStorage(kHome);
  setenv("HOME", kHome, 1);
  unsetenv("XDG_STATE_HOME");
  if (chdir(kHome) != 0) std::perror(kHome);
  backend::SetWindowTitle("objedit");
  TellLargestUpload(static_cast<double>(kLargestUpload));
  const Ending ending = RunFlow(kStoreName);
  const int status = LeaveProgram(ending);
  FlowEnded(status, ending.saved_kind >= 0 ? kKindNames[ending.saved_kind] : "");
  // the page's buttons still reach the store until it starts again
  for (;;) page_requests::WaitAndServe();
}
