// What the page's buttons ask of the store ("Open objects…", "Kept
// pictures"), served by the program between two polls of the screens,
// where the run may be suspended while the browser stores files.
#pragma once

#include <string>

namespace page_requests {

struct Reply {
  bool ok = true;
  std::string text;  // lines for the page
};

// Serves every request waiting, each answered to the page: by
// ServeStoreRequest (store_requests.h), once the part of the program that
// holds it is linked (deferred_part.h).
void Serve();

// Suspends the run until the page has input or a request, then reads in
// what other tabs stored meanwhile: the one place the run waits for the
// page.
void WaitForPage();

// Waits until the page has a request or input, then serves the requests:
// for a program whose screens have ended.
void WaitAndServe();

}  // namespace page_requests
