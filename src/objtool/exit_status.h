// objtool's exit statuses, which every command returns.
#pragma once

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // also: check found problems
constexpr int kExitUsage = 2;    // also: check could not read the store
