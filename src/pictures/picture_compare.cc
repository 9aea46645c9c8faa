/*
 * Compares two pictures cell by cell and draws them with their marks as three text panels.
 * DifferentCells yields the marks, which can be counted, listed or handed to SideBySide; that
 * function also takes marks made elsewhere. Each panel is first rendered as its own list of lines,
 * then the lists are joined line by line.
 */
#include "pictures/picture_compare.h"

#include <sstream>
#include <vector>

#include "pictures/picture_text.h"

namespace {

constexpr int kWhite = 15;
constexpr const char* kGap = "  ";

// The newline that ends the text adds no empty last line, so the number of lines is the number of
// rows drawn.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One character a cell and one line a row, to match the layout of the plain pictures beside it.
std::string PlainMarks(const CellMarks& marks) {
  std::string text;
  for (int row = 0; row < kImageRows; ++row) {
    for (int column = 0; column < kImageColumns; ++column) {
      text += marks[CellIndex(column, row)] ? 'x' : '.';
    }
    text += '\n';
  }
  return text;
}

// A title in a panel's width, so that the next one starts above its panel.
std::string Title(const std::string& title) {
  // Cut first, then padded: a longer title would push the next one out of line with its panel.
  std::string padded = title.substr(0, kImageColumns);
  padded.resize(kImageColumns, ' ');
  return padded;
}

}  // namespace

CellMarks DifferentCells(const ObjectImage& a, const ObjectImage& b) {
  CellMarks marks{};
  // Both pictures and the marks share one index, so no column or row is needed here.
  for (int cell = 0; cell < kImageCells; ++cell) marks[cell] = a[cell] != b[cell];
  return marks;
}

int MarkedCount(const CellMarks& marks) {
  int count = 0;
  for (bool marked : marks) count += marked ? 1 : 0;
  return count;
}

std::string MarkedCells(const CellMarks& marks) {
  std::string cells;
  // Columns are the outer loop, so (0, 5) is listed before (1, 0).
  for (int column = 0; column < kImageColumns; ++column) {
    for (int row = 0; row < kImageRows; ++row) {
      if (!marks[CellIndex(column, row)]) continue;
      if (!cells.empty()) cells += ' ';
      cells += "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
    }
  }
  return cells;
}

std::string SideBySide(const std::string& left_title, const ObjectImage& left,
                       const std::string& right_title, const ObjectImage& right,
                       const std::string& marks_title, const CellMarks& marks, bool plain,
                       bool true_colour) {
  ObjectImage marked{};
  // The marks become a picture of colours 15 and 0, so the colour view can draw them with the same
  // code as the two pictures.
  for (int cell = 0; cell < kImageCells; ++cell) marked[cell] = marks[cell] ? kWhite : 0;
  const auto draw = [&](const ObjectImage& image) {
    return Lines(plain ? PlainPicture(image) : ColourPicture(image, true_colour));
  };
  const std::vector<std::string> a = draw(left);
  const std::vector<std::string> b = draw(right);
  // Plain marks need their own text, since drawn as a picture they would show as the digits F and
  // 0.
  const std::vector<std::string> c = plain ? Lines(PlainMarks(marks)) : draw(marked);
  // The last title is neither cut nor padded, as nothing stands to its right.
  std::string text = Title(left_title) + kGap + Title(right_title) + kGap + marks_title + '\n';
  // The left panel's line count drives the loop, so the other two must have at least as many
  // lines; all three are drawn in the same mode for that reason.
  for (size_t line = 0; line < a.size(); ++line) {
    text += a[line] + kGap + b[line] + kGap + c[line] + '\n';
  }
  return text;
}
