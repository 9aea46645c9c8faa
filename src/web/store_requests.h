// The page's requests on the store: "open" (a file's bytes, named by the
// argument), "sheet", "history", and "restore" ("N" or "N KIND").
#pragma once

#include <string>

#include "web/page_requests.h"

page_requests::Reply ServeStoreRequest(const std::string& verb, const std::string& argument,
                                       const std::string& bytes);
