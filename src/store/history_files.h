// What the history's folder code and its contents' code share: the files
// of a history folder, for store_history.cc and history_folder.cc only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "files/failure.h"
#include "files/replace_file.h"
#include "store/store_history.h"

// The prefix of the new files that become entries (or the store-path).
constexpr const char* kTempPrefix = ".new-";

// The entries of the open history folder `dir`, oldest first.
std::vector<HistoryEntry> ListEntries(int dir);

// Writes the content to `file`, a new file made beside `name` in `dir`,
// not yet in place. Failures name `shown`.
bool WriteContent(FileReplacement& file, int dir, const std::string& name,
                  const std::string& shown, const EntryContent& content, off_t size, bool flush,
                  Failure* failure);

// Writes the content to a new file in `dir` and renames it to `name`: the
// file is either absent or whole. Failures name `shown`.
bool WriteNewFile(int dir, const std::string& name, const std::string& shown,
                  const EntryContent& content, off_t size, Failure* failure);
