#include "web/page_requests.h"

#include <emscripten.h>

#include "web/deferred_part.h"
#include "web/store_requests.h"

namespace {

// 1 when a request waits, else 0.
EM_JS(int, PageRequestWaiting, (), { return Module.objeditPage.requestWaiting() ? 1 : 0; });

// Copies the waiting request's verb and argument.
EM_JS(void, PageRequestRead, (char* verb, int verb_size, char* argument, int argument_size), {
  const request = Module.objeditPage.request();
  stringToUTF8(request.verb, verb, verb_size);
  stringToUTF8(request.argument, argument, argument_size);
});

EM_JS(void, PageRequestAnswer, (int ok, const char* text), {
  Module.objeditPage.answer(!!ok, UTF8ToString(text));
});

// Suspends the run until the page has input or a request for it (both
// arrive through waitForInput); then reads in what other tabs stored
// meanwhile, so that what the screens and the requests read is current.
EM_ASYNC_JS(void, PageWait, (), {
  await Module.objeditPage.waitForInput();
  if (Module.objeditStorage) await Module.objeditStorage.catchUp(false);
});

// Reads in what other tabs stored, so that a request reads the store and
// its history as they are now.
EM_ASYNC_JS(void, CatchUpWithStorage, (), {
  if (Module.objeditStorage) await Module.objeditStorage.catchUp(true);
});

// Tells the storage that what is written now is the page's doing, not
// the picture on screen's.
EM_JS(void, ServingPage, (int serving), {
  if (Module.objeditStorage) Module.objeditStorage.servingPage = !!serving;
});

}  // namespace

namespace page_requests {

// The server comes with the part loaded after the first frame
// (deferred_part.h): until that is linked, requests wait.
void Serve() {
  while (deferred_part::Linked() && PageRequestWaiting()) {
    char verb[32] = "";
    char argument[256] = "";
    PageRequestRead(verb, sizeof verb, argument, sizeof argument);
    CatchUpWithStorage();
    ServingPage(1);
    const Reply reply = ServeStoreRequest(verb, argument);
    ServingPage(0);
    PageRequestAnswer(reply.ok, reply.text.c_str());
  }
}

void WaitForPage() { PageWait(); }

void WaitAndServe() {
  if (!PageRequestWaiting()) WaitForPage();
  Serve();
}

}  // namespace page_requests
