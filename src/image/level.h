// A level: a small text map of the three object kinds, drawn with their
// pictures into one indexed image, so that a wall can be seen tiling and a
// player against the floor. The same code draws it for objtool (a PNG, the
// terminal) and for the page (beside the canvas).
//
// The map has one character a cell, one line a row of cells:
//   #      a wall
//   .      a floor
//   @      the player, standing on a floor
//   space  nothing (black)
// Lines may differ in length; a cell past the end of its line is nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/object_image.h"

enum class MapCell : uint8_t { kNothing, kWall, kFloor, kPlayer };

struct LevelMap {
  int width = 0;   // cells of the longest line
  int height = 0;  // lines
  std::vector<MapCell> cells;  // row after row, width a row

  MapCell At(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

// The most cells a map may span (its longest line times its lines).
constexpr int64_t kMaxMapCells = 65536;

// Why a map is refused: the character at `line` and `column` (both from 1,
// the column counted in characters) is none of the map's; or the map holds
// no cell at all; or more than kMaxMapCells.
struct MapError {
  enum class Problem { kCharacter, kEmpty, kTooLarge };
  Problem problem = Problem::kCharacter;
  int line = 0;
  int column = 0;
  uint32_t character = 0;  // its code point, or the byte where it is no UTF-8
  bool byte = false;       // `character` is a byte that begins no UTF-8 character
};

// Reads a map; a line may end in "\n" or "\r\n", and the last one need not
// end. False with *error at the first character that is none of the map's.
bool ParseLevelMap(const std::string& text, LevelMap* map, MapError* error);

// "line 3, column 7: \"x\" is not a map's character (# wall, . floor,
// @ player, space nothing)", or what the other problems are told.
std::string MapErrorText(const MapError& error);

// The map drawn when none is given: a room of walls with floor inside and
// the player on it, then a 3 x 3 block of each kind, where the seams of a
// picture tiled against itself show.
extern const char kDefaultLevelMap[];

// What a level is drawn with: the three kinds' pictures, and a picture that
// has no kind yet (a new one in the editor), drawn tiled 3 x 3 beside the
// map.
struct LevelPictures {
  std::array<ObjectImage, kKindCount> kinds{};
  std::optional<ObjectImage> loose;

  bool operator==(const LevelPictures& other) const {
    return kinds == other.kinds && loose == other.loose;
  }
  bool operator!=(const LevelPictures& other) const { return !(*this == other); }
};

struct LevelLook {
  int scale = 1;         // pixels on a side of one picture cell
  int transparent = -1;  // the player's see-through colour 0 to 15, or -1
};

// The empty cells between the map and the loose picture's block.
constexpr int kLooseGap = 1;
// The loose picture's block: this many pictures on a side.
constexpr int kLooseTiles = 3;

// The level as palette indices, made one row at a time so that a large
// scale needs no whole image in memory. A cell value outside 0 to 15 is
// drawn as colour 0.
class LevelImage {
 public:
  // The map, pictures and look must outlive the image.
  LevelImage(const LevelMap& map, const LevelPictures& pictures, const LevelLook& look);

  // The size in pixels; 64-bit, since a large map at a large scale can
  // pass any int.
  int64_t width() const { return width_; }
  int64_t height() const { return height_; }

  // Fills width() palette indices of row y.
  void Row(int y, uint8_t* row) const;
  // The whole image, row after row: for the page and the tests.
  std::vector<uint8_t> Pixels() const;

 private:
  // The palette index a map cell shows at a picture's column and row.
  uint8_t Pixel(MapCell cell, int column, int row) const;

  const LevelMap& map_;
  const LevelPictures& pictures_;
  LevelLook look_;
  int64_t width_ = 0;
  int64_t height_ = 0;
  int loose_x_ = 0;  // the first cell column of the loose block
};
