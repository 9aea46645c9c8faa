// The page's requests on the store: "open" ("FILE NAME": a chosen file the
// page put in memory, and its name), "sheet", "history", and "restore" ("N"
// or "N KIND").
#pragma once

#include <string>

#include "web/page_requests.h"

page_requests::Reply ServeStoreRequest(const std::string& verb, const std::string& argument);
