/*
 * Turns map text into a grid of cells and draws that grid as palette indices. Parsing collects
 * rows of differing length, then pads them into one rectangle, or fills in an error that can be
 * turned into a sentence for the user. The image object fixes its size when it is made and keeps
 * references to the map and pictures, so the map must be parsed first. Each row of pixels is then
 * worked out from its y alone, so rows can be drawn in any order.
 */
#include "image/level.h"

#include <algorithm>
#include <cstdio>

#include "files/utf8.h"

const char kDefaultLevelMap[] =
    "#############\n"
    "#...........#\n"
    "#.....@.....#\n"
    "#...........#\n"
    "#############\n"
    "\n"
    "###  ...  @@@\n"
    "###  ...  @@@\n"
    "###  ...  @@@\n";

namespace {

// The palette index of a picture's cell, 0 for a value that is none.
uint8_t IndexOf(const ObjectImage& image, int column, int row) {
  const int32_t value = image[CellIndex(column, row)];
  return IsPaletteColour(value) ? static_cast<uint8_t>(value) : 0;
}

}  // namespace

bool ParseLevelMap(const std::string& text, LevelMap* map, MapError* error) {
  std::vector<std::vector<MapCell>> rows(1);
  int line = 1;
  int column = 1;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A "\r" without "\n" behind it is no line end: it falls through to the switch and is refused
    // as a character.
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += c == '\r' ? 2 : 1;
      // a map far too large is refused before it is held whole
      if (static_cast<int64_t>(rows.size()) > kMaxMapCells) break;
      rows.emplace_back();
      ++line;
      column = 1;
      continue;
    }
    MapCell cell;
    switch (c) {
      case '#': cell = MapCell::kWall; break;
      case '.': cell = MapCell::kFloor; break;
      case '@': cell = MapCell::kPlayer; break;
      case ' ': cell = MapCell::kNothing; break;
      default: {
        int length = 0;
        // Decoded only for the report: a zero length means a byte that begins no character, and
        // the error then shows it as a byte.
        const uint32_t code = DecodeUtf8(text, i, &length);
        *error = MapError{MapError::Problem::kCharacter, line, column, code, length == 0};
        return false;
      }
    }
    // Stopping here leaves a row of kMaxMapCells + 1 cells, which the product check below reports
    // as kTooLarge.
    if (static_cast<int64_t>(rows.back().size()) > kMaxMapCells) break;
    rows.back().push_back(cell);
    // Every accepted cell is one byte, so column and i advance together and the column still
    // counts characters.
    ++column;
    ++i;
  }
  // Drops a single empty row: "#" and "#\n" both give height 1, while "#\n\n" gives 2.
  if (rows.back().empty()) rows.pop_back();  // the last line's own end
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  // Reached by empty text and by text of line ends alone; a single space counts as a cell and
  // passes.
  if (width == 0) {
    *error = MapError{MapError::Problem::kEmpty};
    return false;
  }
  if (static_cast<int64_t>(width) * static_cast<int64_t>(rows.size()) > kMaxMapCells) {
    *error = MapError{MapError::Problem::kTooLarge};
    return false;
  }
  // The caller's map is written only from here on, so a refused text leaves it as it was.
  map->width = static_cast<int>(width);
  map->height = static_cast<int>(rows.size());
  // Filling with kNothing first is what pads the lines shorter than the longest.
  map->cells.assign(width * rows.size(), MapCell::kNothing);
  for (size_t y = 0; y < rows.size(); ++y) {
    std::copy(rows[y].begin(), rows[y].end(), map->cells.begin() + y * width);
  }
  return true;
}

std::string MapErrorText(const MapError& error) {
  if (error.problem == MapError::Problem::kEmpty) {
    return "the map holds no cell; it needs at least one of # . @ or a space";
  }
  if (error.problem == MapError::Problem::kTooLarge) {
    return "the map spans more than " + std::to_string(kMaxMapCells) +
           " cells (its longest line times its lines)";
  }
  char shown[32];
  // Tested first because a byte and a code point can share a value: a stray 0xE9 reads "the byte
  // 0xE9", the character reads "U+00E9".
  if (error.byte) {
    std::snprintf(shown, sizeof shown, "the byte 0x%02X", static_cast<unsigned>(error.character));
  } else if (error.character == '\t') {
    std::snprintf(shown, sizeof shown, "a tab");
  } else if (error.character >= 0x21 && error.character < 0x7F) {
    std::snprintf(shown, sizeof shown, "\"%c\"", static_cast<char>(error.character));
  } else {
    std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(error.character));
  }
  return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
         ": " + shown +
         " is not a map's character (# wall, . floor, @ player on a floor, space nothing)";
}

// ---------------------------------------------------------------- drawing

LevelImage::LevelImage(const LevelMap& map, const LevelPictures& pictures, const LevelLook& look)
    : map_(map), pictures_(pictures), look_(look) {
  int64_t columns = map.width;
  int64_t rows = map.height;
  if (pictures.loose) {
    // A map 13 cells wide puts the block at column 14, for 17 columns in all; a map of fewer than
    // three lines gains rows to fit it.
    loose_x_ = map.width + kLooseGap;
    columns = loose_x_ + kLooseTiles;
    rows = std::max<int64_t>(rows, kLooseTiles);
  }
  width_ = columns * kImageColumns * look.scale;
  height_ = rows * kImageRows * look.scale;
}

uint8_t LevelImage::Pixel(MapCell cell, int column, int row) const {
  switch (cell) {
    case MapCell::kNothing: return 0;
    case MapCell::kWall: return IndexOf(pictures_.kinds[0], column, row);
    case MapCell::kFloor: return IndexOf(pictures_.kinds[1], column, row);
    case MapCell::kPlayer: {
      // the floor shows through the player's see-through colour
      const uint8_t player = IndexOf(pictures_.kinds[2], column, row);
      // A transparent of -1 equals no index, so the player then hides the floor entirely.
      return player == look_.transparent ? IndexOf(pictures_.kinds[1], column, row) : player;
    }
  }
  return 0;
}

void LevelImage::Row(int y, uint8_t* row) const {
  const int scale = look_.scale;
  // With pictures of 12 rows at scale 2, y = 30 lies in cell row 30 / 24 = 1 and picture row 15 %
  // 12 = 3.
  const int cell_y = y / (kImageRows * scale);
  const int picture_row = y / scale % kImageRows;
  // Cells of nothing, the gap and the space below a shorter map or block are not drawn later, so
  // they rely on this fill.
  std::fill(row, row + width_, 0);
  // one picture cell of scale pixels at a time
  const auto put = [&](int64_t x, uint8_t index) { std::fill(row + x, row + x + scale, index); };
  if (cell_y < map_.height) {
    for (int cell_x = 0; cell_x < map_.width; ++cell_x) {
      const MapCell cell = map_.At(cell_x, cell_y);
      if (cell == MapCell::kNothing) continue;
      const int64_t left = int64_t{cell_x} * kImageColumns * scale;
      for (int column = 0; column < kImageColumns; ++column) {
        put(left + int64_t{column} * scale, Pixel(cell, column, picture_row));
      }
    }
  }
  // The loose picture has no floor behind it, so its see-through colour is drawn as itself.
  if (pictures_.loose && cell_y < kLooseTiles) {
    for (int tile = 0; tile < kLooseTiles; ++tile) {
      const int64_t left = int64_t{loose_x_ + tile} * kImageColumns * scale;
      for (int column = 0; column < kImageColumns; ++column) {
        put(left + int64_t{column} * scale, IndexOf(*pictures_.loose, column, picture_row));
      }
    }
  }
}

std::vector<uint8_t> LevelImage::Pixels() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_ * height_));
  for (int y = 0; y < height_; ++y) Row(y, pixels.data() + static_cast<size_t>(y) * width_);
  return pixels;
}
