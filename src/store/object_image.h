// The picture of one object kind and the kinds themselves.
#pragma once

#include <array>
#include <cstdint>

constexpr int kImageColumns = 16;
constexpr int kImageRows = 12;
constexpr int kImageCells = kImageColumns * kImageRows;  // 192

// One picture: 192 cells stored column by column, normally palette indices.
// Nothing checks the range of a cell.
using ObjectImage = std::array<int32_t, kImageCells>;

// The colours a cell normally holds: the palette's first 16.
constexpr int kPaletteColours = 16;
constexpr bool IsPaletteColour(int32_t value) { return value >= 0 && value < kPaletteColours; }

// The cell in column c, row r.
constexpr int CellIndex(int column, int row) { return column * kImageRows + row; }

// The order of the pictures in the store and of the kind buttons.
enum class ObjectKind { wall = 0, floor = 1, player = 2 };
constexpr int kKindCount = 3;

// The kinds' names as the kind buttons show them.
constexpr const char* kKindNames[kKindCount] = {"wall", "floor", "player"};
