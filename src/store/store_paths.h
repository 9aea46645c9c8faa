// Paths of a store: its folder and name, the file a save replaces through
// any symbolic links, and the canonical absolute path that names its
// history.
#pragma once

#include <string>

#include "files/failure.h"

// The folder part of `path` ("." when it has none) and the last part.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// Follows symbolic links from `path` to the name of the file they end at,
// which need not exist; false with errno in *error.
bool FollowLinks(const std::string& path, std::string* target, int* error);

// Follows symbolic links from `path` to the file a save must replace, so
// that a link stays a link and its target gets the new content. The
// target need not exist yet.
bool ResolveLinks(const std::string& path, std::string* target, Failure* failure);

// The absolute path of the file a save of `path` replaces, with every link
// and "." or ".." of its folder resolved; the file need not exist, nor its
// folder, whose parts that do not exist are taken as written: a picture
// whose save failed for want of its folder is still kept in the history.
bool CanonicalStorePath(const std::string& path, std::string* canonical, Failure* failure);

// The store a FILE argument names, for objedit and every objtool command
// alike: FILE/objects when FILE is a folder, or names one by its form (it
// ends in "/", "." or ".."), whether or not the folder exists, so that a
// missing folder is told as such and the picture is still kept; otherwise
// FILE itself.
std::string StoreOfArgument(const std::string& file);

// `text` as one word of a shell command: as it is when the shell takes it
// so, otherwise in single quotes, or as $'...' (ShownPath) when it holds a
// control character, so that a hint is one line.
std::string ShellWord(const std::string& text);

// The store's name as it follows a command in a hint (" NAME"), nothing for
// ./objects; in single quotes when the shell would take it for more than
// one plain word, and never taken for an option.
std::string StoreArgument(const std::string& name);

// The command that puts back the history entry `entry` of the store
// `store`: "objtool restore STAMP STORE", the entry named by its stamp so
// that it restores exactly that entry whatever is kept after it. Every
// hint of objedit and objtool is made here.
std::string RestoreCommandFor(const std::string& entry, const std::string& store);

// Whether a save failed because its store is neither a regular file nor a
// folder (a FIFO, a device, a socket): a save never replaces such a thing,
// which the user made, so no save or restore of that store works while it
// stands there.
bool NoSaveReplaces(const Failure& failure);

// When a save or restore of `store` works where NoSaveReplaces: " once
// STORE is moved aside, since ...".
std::string OnceMovedAside(const std::string& store);
