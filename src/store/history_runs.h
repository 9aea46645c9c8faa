// The runs that keep unsaved entries: this run's name, and whether the run
// an entry names is still there. On Linux a run is its process, named by
// its pid and its start time (so that a pid used again is another run).
// Where processes cannot be seen (the browser's tabs) a run could never be
// known to be gone: its entries name no run, as they did before runs were
// named, and only their age bounds them.
#pragma once

#include <string>

#include "store/history_retention.h"

// This run's name in its unsaved entries: "p4242s1234567" (pid 4242,
// started at tick 1234567 after the boot); "" where processes cannot be
// seen.
const std::string& ThisRun();

// Whether the run named `run` is still there. A name of no run, or one
// that cannot be looked up, is kUnknown.
RunState StateOfRun(const std::string& run);
