// "Open objects…": a file chosen in the page becomes the store, when the
// editor's reader finds a whole store in it.
#pragma once

#include <string>

#include "web/page_requests.h"

#include <cstdint>

// The largest file the page reads in as a store: far above any store (576
// values of at most 11 characters and a CR LF each is under 8 KB, with room
// left for what follows the last one), and far below what would weigh on
// the tab's memory. A larger file is refused before a byte of it is read.
constexpr uint64_t kLargestUpload = 1 << 20;

// `file` is the chosen file, put in memory by the page (and removed here,
// so that its memory goes as soon as it is read), or "" for one larger than
// kLargestUpload that the page never read; `size` is its size, and `name`
// its name as the user knows it. The file is read a piece at a time.
page_requests::Reply OpenChosenStore(const std::string& file, uint64_t size,
                                     const std::string& name);
