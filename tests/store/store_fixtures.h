// Pictures and texts that the store tests build and compare.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/run_program.h"

// Every cell `value`.
ObjectImage Filled(int32_t value);
// Three palette pictures that differ from each other in every cell.
StorePictures DistinctPictures();
// The text split into lines without their newlines; a last line without a
// newline counts too.
std::vector<std::string> Lines(const std::string& text);

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program);

// Passes when the save was done; otherwise says what failed.
::testing::AssertionResult Saved(const SaveReport& report);
