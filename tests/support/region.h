// Screen checks that read as pictures: one hex digit per pixel, colour 0
// to 15; '.' in an expected row means "any colour".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The rows of the w x h region at (x, y): hex digits, '?' for colours above
// 15, ' ' for pixels off the screen.
std::vector<std::string> RegionRows(const uint8_t* screen, int x, int y, int w, int h);

// Compares exactly; on a mismatch shows both grids with the differing
// pixels marked and names the first one.
::testing::AssertionResult RegionIs(const uint8_t* screen, int x, int y,
                                    const std::vector<std::string>& expected);

#define EXPECT_REGION(screen, x, y, ...) EXPECT_TRUE(RegionIs((screen), (x), (y), __VA_ARGS__))

// A w x h block of one hex digit, for building expected regions.
std::vector<std::string> Solid(int w, int h, char digit);

// The pixel at (x, y) of a 640 x 480 screen.
int PixelAt(const uint8_t* screen, int x, int y);

// How many pixels of the rectangle (x, y)-(x2, y2), both corners included,
// have the colour.
int CountColour(const uint8_t* screen, int x, int y, int x2, int y2, int colour);

// Equal when the headless window, which copies only each present's
// rectangle, shows the screen core's screen; else names the first pixel that
// differs.
::testing::AssertionResult WindowShowsTheScreen();
