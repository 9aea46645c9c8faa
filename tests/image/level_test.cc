// The level's own parts: the map's cells as read, and a picture with no
// kind drawn tiled beside the map.
#include "image/level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Cells(const LevelMap& map) {
  std::string text;
  for (int y = 0; y < map.height; ++y) {
    // The cell's numeric value picks its character, so this relies on the cell values being 0 to 3
    // in the order of the string.
    for (int x = 0; x < map.width; ++x) text += " #.@"[static_cast<int>(map.At(x, y))];
    text += '|';
  }
  return text;
}

TEST(LevelMap, LinesOfAnyLengthPaddedWithNothing) {
  LevelMap map;
  MapError error;
  ASSERT_TRUE(ParseLevelMap("#\n.@.\n\n  #", &map, &error)) << MapErrorText(error);
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.height, 4);
  // The width comes from the longest line. The empty third line still counts as a row and is
  // padded to three empty cells.
  EXPECT_EQ(Cells(map), "#  |.@.|   |  #|");
}

TEST(LevelMap, TheDefaultMapIsARoomAndThreeBlocks) {
  LevelMap map;
  MapError error;
  ASSERT_TRUE(ParseLevelMap(kDefaultLevelMap, &map, &error)) << MapErrorText(error);
  EXPECT_EQ(Cells(map),
            "#############|#...........#|#.....@.....#|#...........#|#############|"
            "             |###  ...  @@@|###  ...  @@@|###  ...  @@@|");
}

TEST(LevelMap, RefusedWithItsPlace) {
  LevelMap map;
  MapError error;
  ASSERT_FALSE(ParseLevelMap("##\n#.#\n#+", &map, &error));
  EXPECT_EQ(error.problem, MapError::Problem::kCharacter);
  // Line and column count from 1: the plus sign is the second character of the third line.
  EXPECT_EQ(error.line, 3);
  EXPECT_EQ(error.column, 2);
  EXPECT_EQ(error.character, static_cast<uint32_t>('+'));
  // Each character here is allowed; only the span is too large. The longest line is 300 and there
  // are 302 lines, so 90600 cells, though few are filled.
  ASSERT_FALSE(ParseLevelMap(std::string(300, '#') + "\n" + std::string(300, '\n') + "#", &map,
                             &error));
  EXPECT_EQ(error.problem, MapError::Problem::kTooLarge);
  EXPECT_EQ(MapErrorText(error), "the map spans more than 65536 cells (its longest line times its lines)");
}

// A picture with no kind: three by three, one empty cell right of the map,
// from the top; the rest black.
TEST(LevelImage, ALoosePictureTiledBesideTheMap) {
  LevelMap map;
  MapError error;
  ASSERT_TRUE(ParseLevelMap("#", &map, &error));
  LevelPictures pictures;
  pictures.kinds[0].fill(4);
  ObjectImage loose;
  loose.fill(9);
  // One differing pixel in the corner shows where each tile begins and that it is not flipped.
  loose[CellIndex(0, 0)] = 13;
  pictures.loose = loose;
  const LevelImage image(map, pictures, LevelLook{2, -1});
  // One map column, one gap and three tiles make five cells of 32 pixels, so 160. The tiles, not
  // the one-row map, set the height of 72.
  ASSERT_EQ(image.width(), (1 + 1 + 3) * 16 * 2);
  ASSERT_EQ(image.height(), 3 * 12 * 2);
  const std::vector<uint8_t> pixels = image.Pixels();
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 160 + x]; };
  for (int tile_y = 0; tile_y < 3; ++tile_y) {
    for (int tile_x = 0; tile_x < 3; ++tile_x) {
      const int x = (2 + tile_x) * 32;
      const int y = tile_y * 24;
      // At scale 2 the corner pixel covers 2 x 2, so it reaches x + 1 but not x + 2.
      EXPECT_EQ(at(x + 1, y + 1), 13) << tile_x << ", " << tile_y;
      EXPECT_EQ(at(x + 2, y), 9);
      EXPECT_EQ(at(x + 31, y + 23), 9);
    }
  }
  EXPECT_EQ(at(0, 0), 4);
  EXPECT_EQ(at(31, 23), 4);
  EXPECT_EQ(at(0, 24), 0);   // below the map
  EXPECT_EQ(at(32, 0), 0);   // the gap
  EXPECT_EQ(at(63, 71), 0);
}

}  // namespace
