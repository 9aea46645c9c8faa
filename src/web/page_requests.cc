#include "web/page_requests.h"

#include <emscripten.h>

#include <vector>

namespace {

// The size of the waiting request's bytes, or -1 when none waits.
EM_JS(int, PageRequestSize, (), { return Module.objeditPage.requestSize(); });

// Copies the waiting request's verb, argument and bytes.
EM_JS(void, PageRequestRead, (char* verb, int verb_size, char* argument, int argument_size,
                              char* bytes), {
  const request = Module.objeditPage.request();
  stringToUTF8(request.verb, verb, verb_size);
  stringToUTF8(request.argument, argument, argument_size);
  HEAPU8.set(request.bytes, bytes);
});

EM_JS(void, PageRequestAnswer, (int ok, const char* text), {
  Module.objeditPage.answer(!!ok, UTF8ToString(text));
});

// Suspends the run until the page has a request or input; then reads in
// what other tabs stored meanwhile.
EM_ASYNC_JS(void, PageWaitForRequest, (), {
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

page_requests::Handler g_handler = nullptr;

}  // namespace

namespace page_requests {

void SetHandler(Handler handler) { g_handler = handler; }

// Never inlined: the build names this function as the one whose call
// through a pointer may suspend the run (-sASYNCIFY_ADD), which a copy
// inlined into its callers would not be.
__attribute__((noinline)) void Serve() {
  if (!g_handler) return;
  for (int size; (size = PageRequestSize()) >= 0;) {
    char verb[32] = "";
    char argument[256] = "";
    std::vector<char> bytes(static_cast<size_t>(size) + 1);
    PageRequestRead(verb, sizeof verb, argument, sizeof argument, bytes.data());
    CatchUpWithStorage();
    ServingPage(1);
    const Reply reply = g_handler(verb, argument, std::string(bytes.data(), size));
    ServingPage(0);
    PageRequestAnswer(reply.ok, reply.text.c_str());
  }
}

void WaitAndServe() {
  if (PageRequestSize() < 0) PageWaitForRequest();
  Serve();
}

}  // namespace page_requests
