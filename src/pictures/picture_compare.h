// Two versions of a picture drawn side by side, with the cells that differ
// (or conflict) marked in a third panel, for objtool diff and objtool
// merge. Each panel is drawn as objtool show draws a picture.
#pragma once

#include <array>
#include <string>

#include "store/object_image.h"

// The cells of a picture that are marked, indexed as ObjectImage.
using CellMarks = std::array<bool, kImageCells>;

// The cells where `a` and `b` differ.
CellMarks DifferentCells(const ObjectImage& a, const ObjectImage& b);

int MarkedCount(const CellMarks& marks);

// The marked cells as "(column, row)", column by column, with a space
// between two.
std::string MarkedCells(const CellMarks& marks);

// A header line of the three panels' titles, then `left` and `right` and
// the marks side by side, two spaces apart. `plain`: hex digits, one row of
// cells per line, and the marks as "x" over "." ; else half blocks as show
// draws them, the marks in white over black.
std::string SideBySide(const std::string& left_title, const ObjectImage& left,
                       const std::string& right_title, const ObjectImage& right,
                       const std::string& marks_title, const CellMarks& marks, bool plain,
                       bool true_colour);
