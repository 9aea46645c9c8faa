/*
 * Turns regions of a screen, held as one byte per pixel in row order, into text that tests can
 * compare and print. Region reads and colour counts go through one bounds-checked pixel lookup, so
 * a region may hang over the screen's edge. The window check instead compares two whole screens
 * byte by byte.
 */
#include "support/region.h"

#include <sstream>

#include "headless/headless.h"
#include "display/vga.h"

namespace {

char Digit(int colour) { return colour < 16 ? "0123456789ABCDEF"[colour] : '?'; }

}  // namespace

int PixelAt(const uint8_t* screen, int x, int y) {
  // No stored byte equals -1, so an off-screen pixel stays distinct from colour 0.
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return -1;
  return screen[y * kScreenWidth + x];
}

std::vector<std::string> RegionRows(const uint8_t* screen, int x, int y, int w, int h) {
  std::vector<std::string> rows;
  for (int r = 0; r < h; ++r) {
    std::string row;
    for (int c = 0; c < w; ++c) {
      const int p = PixelAt(screen, x + c, y + r);
      // The sign test must come first: -1 is below 16, so Digit would index before its string.
      row.push_back(p < 0 ? ' ' : Digit(p));
    }
    rows.push_back(row);
  }
  return rows;
}

::testing::AssertionResult RegionIs(const uint8_t* screen, int x, int y,
                                    const std::vector<std::string>& expected) {
  const int h = static_cast<int>(expected.size());
  int w = 0;
  for (const std::string& row : expected) w = std::max(w, static_cast<int>(row.size()));
  const std::vector<std::string> actual = RegionRows(screen, x, y, w, h);
  int bad = 0, first_x = 0, first_y = 0;
  std::string marks;
  for (int r = 0; r < h; ++r) {
    std::string line;
    for (int c = 0; c < w; ++c) {
      // A row shorter than the widest counts as padded with '.', so its missing cells match
      // anything; a space matches only off-screen pixels.
      const char want = c < static_cast<int>(expected[r].size()) ? expected[r][c] : '.';
      const bool differs = want != '.' && want != actual[r][c];
      // The && keeps bad++ from running on matching cells, so bad counts mismatches and only the
      // first sets the position.
      if (differs && bad++ == 0) {
        first_x = x + c;
        first_y = y + r;
      }
      line.push_back(differs ? '^' : ' ');
    }
    marks += line + "\n";
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << bad << " pixel(s) differ in the region at (" << x << ", " << y << "); first at ("
      << first_x << ", " << first_y << ")\nexpected / actual / differences:\n";
  std::istringstream mark_lines(marks);
  for (int r = 0; r < h; ++r) {
    std::string m;
    std::getline(mark_lines, m);
    // Padding to w + 2 aligns the actual column: with w 8, a row of 5 gets 5 spaces.
    out << "  " << expected[r] << std::string(w - expected[r].size() + 2, ' ') << actual[r]
        << "  " << m << "\n";
  }
  return ::testing::AssertionFailure() << out.str();
}

std::vector<std::string> Solid(int w, int h, char digit) {
  return std::vector<std::string>(h, std::string(w, digit));
}

int CountColour(const uint8_t* screen, int x, int y, int x2, int y2, int colour) {
  int n = 0;
  for (int row = y; row <= y2; ++row)
    for (int col = x; col <= x2; ++col) n += PixelAt(screen, col, row) == colour;
  return n;
}

::testing::AssertionResult WindowShowsTheScreen() {
  const uint8_t* shown = headless::ShownScreen();
  const uint8_t* screen = ScreenPixels();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    if (shown[i] != screen[i])
      return ::testing::AssertionFailure()
             << "pixel " << i % kScreenWidth << "," << i / kScreenWidth << " shows "
             << int{shown[i]} << ", the screen holds " << int{screen[i]};
  }
  return ::testing::AssertionSuccess();
}
