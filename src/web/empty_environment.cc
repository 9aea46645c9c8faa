// The program's environment in the browser starts empty; main sets the
// one variable objedit reads there (HOME). Left to emscripten, a made-up
// Unix one (USER=web_user, LANG from the browser, ...) would be built by
// script code in objedit.js that nothing uses.
#include <wasi/api.h>

extern "C" __wasi_errno_t __wasi_environ_sizes_get(__wasi_size_t* count, __wasi_size_t* size) {
  *count = 0;
  *size = 0;
  return __WASI_ERRNO_SUCCESS;
}

extern "C" __wasi_errno_t __wasi_environ_get(uint8_t**, uint8_t*) { return __WASI_ERRNO_SUCCESS; }
