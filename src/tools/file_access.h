// The few file operations objtool needs besides the store's own.
#pragma once

#include <string>

// The whole content of the regular file at `path`. False with *error
// ("could not open PATH: why", "PATH is a directory", ...) otherwise.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error);

// Whether both paths exist and name the same file, through any links.
bool SameFile(const std::string& a, const std::string& b);
