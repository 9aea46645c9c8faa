// "Open objects…": a file chosen in the page becomes the store, when the
// editor's reader finds a whole store in it.
#pragma once

#include <string>

#include "web/page_requests.h"

// `file` is the chosen file, put in memory by the page (and removed here,
// so that its memory goes as soon as it is read); `name` is its name as the
// user knows it. The file is read a piece at a time: however large, it
// takes no more of the program's memory than a store does.
page_requests::Reply OpenChosenStore(const std::string& file, const std::string& name);
