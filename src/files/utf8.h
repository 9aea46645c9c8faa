// UTF-8 as names and maps hold it: one decoder for every reader of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The code point of the UTF-8 character at text[i] and its length in
// bytes; *length 0, and the byte itself, where no valid character begins
// there (a stray or cut-short sequence, an overlong form, a surrogate,
// anything past U+10FFFF).
uint32_t DecodeUtf8(const std::string& text, size_t i, int* length);

// Whether the whole of `text` is valid UTF-8.
bool IsUtf8(const std::string& text);
