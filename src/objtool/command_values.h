// The values several objtool commands take alike: a colour, a scale, a
// kind, the store a FILE argument names (and one a save can replace), and
// the store read as show reads it.
#pragma once

#include <cstddef>
#include <string>

#include "files/byte_source.h"
#include "objtool/command_line.h"
#include "store/store.h"

// A colour by its number 0 to 15 or its name, as objtool palette names
// them; false with *error, which suggests the nearest name, for none.
bool ParseColour(const std::string& text, int* colour, std::string* error);

// A whole number of pixels per cell, 1 to kMaxScale; false with *error.
bool ParseScale(const std::string& text, int* scale, std::string* error);

// The store a FILE argument names, as objedit takes it: FOLDER is
// FOLDER/objects; "-" (standard input where a command reads it) stays.
std::string StoreNamed(const std::string& file);

// The store named by the optional FILE at `index` of the positional
// arguments, or the store in the working directory.
std::string StorePath(const CommandArgs& args, size_t index);

// The note of a store the editor reads only in part: how many of its
// values can be read, the others taken as 0.
std::string ShortStoreNote(const std::string& path, int integers);

// Reads the 576 values of the store as the editor does, and stops reading
// there, whatever follows; a store the editor reads only in part is shown
// as it reads it, with a note. Cells left unread are 0. False, with the
// failure's line on io.err, when the store cannot be opened or read.
bool ReadPictures(const std::string& path, ByteSource& in, StorePictures* pictures,
                  const Streams& io);

// The index of a kind's name, or -1.
int KindIndex(const std::string& name);

// The kind `name` names; false with *error, which suggests the nearest name,
// for none. With `all`, import's "all" is among the names.
bool ParseKind(const std::string& name, int* kind, std::string* error, bool all = false);

// The kind --kind names, or -1 without it; false with *error for a kind
// that is none.
bool KindOption(const CommandArgs& args, int* kind, std::string* error);

// For the commands that save the store or keep its history (import,
// history, restore): "-" would be standard input elsewhere, which no save
// can replace and which has no history; false with *error then.
bool SavedStorePath(const CommandArgs& args, size_t index, std::string* path, std::string* error);
