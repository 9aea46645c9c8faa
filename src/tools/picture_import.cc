#include "tools/picture_import.h"

#include <algorithm>
#include <vector>

#include "image/palette.h"
#include "image/palette_colours.h"
#include "image/png_reader.h"
#include "store/object_image.h"
#include "tools/picture_png.h"

namespace {

std::string Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// What the pixels of one cell have shown so far, in whatever order they
// came: its top-left pixel's colour, and whether another colour was seen.
struct CellColours {
  uint16_t top_left[4] = {0, 0, 0, 0};
  uint16_t first[4] = {0, 0, 0, 0};      // the first pixel that came
  uint16_t different[4] = {0, 0, 0, 0};  // the first that differs from it
  bool seen = false;
  bool mixed = false;
  bool by_own_colour = false;  // a fully transparent pixel taken as its own colour
};

bool SameColour(const uint16_t* a, const uint16_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

std::string RgbaName(const uint16_t* rgba) { return ColourName(rgba[0], rgba[1], rgba[2], rgba[3]); }

// The 16-bit sample of one of the 16 colours' channels (16: red, 8: green,
// 0: blue).
uint16_t PaletteSample(int index, int shift) {
  return static_cast<uint16_t>((PaletteArgb(index) >> shift & 0xFF) * 257);
}

// The palette index of exactly this colour, opaque or fully transparent
// (as export --transparent writes one of the 16), or -1.
int PaletteIndexOf(const uint16_t* rgba) {
  if (rgba[3] != 0xFFFF && rgba[3] != 0) return -1;
  for (int index = 0; index < kPaletteColourCount; ++index) {
    if (rgba[0] == PaletteSample(index, 16) && rgba[1] == PaletteSample(index, 8) &&
        rgba[2] == PaletteSample(index, 0))
      return index;
  }
  return -1;
}

// The nearest of the 16 to the colour drawn over black.
int NearestOverBlack(const uint16_t* rgba) {
  uint16_t over[3];
  for (int c = 0; c < 3; ++c) {
    over[c] = static_cast<uint16_t>((uint32_t{rgba[c]} * rgba[3] + 32767) / 65535);
  }
  return NearestPaletteColour(over[0], over[1], over[2]);
}

std::string Described(int index) {
  return std::to_string(index) + " " + kPaletteLabels[index] + " " +
         ColourName(PaletteSample(index, 16), PaletteSample(index, 8), PaletteSample(index, 0),
                    0xFFFF);
}

}  // namespace

bool ImportPictures(const std::string& path, const PictureImport& how, ObjectImage* images,
                    int* mapped, Failure* failure, int* by_own_colour) {
  const uint32_t columns = static_cast<uint32_t>(how.pictures * kImageColumns);
  const std::string cells_wide = std::to_string(columns) + " x 12 cells";
  int cell = how.scale;
  auto accept_size = [&](uint32_t width, uint32_t height, std::string* why) {
    if (how.scale == 0) {
      const uint32_t n = width / columns;
      if (n >= 1 && width == n * columns && height == n * kImageRows) {
        if (n <= static_cast<uint32_t>(kMaxScale)) {
          cell = static_cast<int>(n);
          return true;
        }
        *why = Size(width, height) + ": cells larger than " + std::to_string(kMaxScale) + " x " +
               std::to_string(kMaxScale) + " pixels";
        return false;
      }
      *why = Size(width, height) + ", not " + cells_wide + " of N x N pixels";
      // the shape of export's sheet of all three
      if (how.pictures == 1 && width % (3 * kImageColumns) == 0 &&
          height * 3 * kImageColumns == width * kImageRows) {
        *why += "; a sheet of all three pictures goes in with import all";
      }
      return false;
    }
    const uint32_t want_width = columns * static_cast<uint32_t>(how.scale);
    const uint32_t want_height = static_cast<uint32_t>(kImageRows * how.scale);
    if (width == want_width && height == want_height) return true;
    *why = Size(width, height) + ", not " + cells_wide + " of " + std::to_string(how.scale) +
           " x " + std::to_string(how.scale) + " pixels (" + Size(want_width, want_height) + ")";
    return false;
  };

  // each pixel is compared with its cell's as it comes: a few rows in memory
  std::vector<CellColours> cells(static_cast<size_t>(how.pictures) * kImageCells);
  auto at = [&](int sheet_column, int row) -> CellColours& {
    const int picture = sheet_column / kImageColumns;
    return cells[picture * kImageCells + CellIndex(sheet_column % kImageColumns, row)];
  };
  // the image's own word on its transparent colour, read before its pixels
  int recorded = -1;
  auto clear_colour = [&] {
    if (how.transparent >= 0) return how.transparent;
    return recorded < kPaletteColourCount ? recorded : -1;
  };
  auto take_row = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t count, const uint16_t* rgba) {
    const int row = static_cast<int>(y) / cell;
    const bool top = static_cast<int>(y) % cell == 0;
    const int clear = clear_colour();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t x = x0 + i * dx;
      CellColours& colours = at(static_cast<int>(x) / cell, row);
      const uint16_t* pixel = rgba + i * 4;
      // a fully transparent pixel is the opaque colour it stands for:
      // the transparent colour named, else its own where it is one of the
      // 16, so that a cell mixing the two forms of a colour is that colour
      uint16_t opaque[4];
      if (pixel[3] == 0) {
        const int index = clear >= 0 ? clear : PaletteIndexOf(pixel);
        if (index >= 0) {
          opaque[0] = PaletteSample(index, 16);
          opaque[1] = PaletteSample(index, 8);
          opaque[2] = PaletteSample(index, 0);
          opaque[3] = 0xFFFF;
          pixel = opaque;
          if (clear < 0) colours.by_own_colour = true;
        }
      }
      if (top && static_cast<int>(x) % cell == 0) std::copy(pixel, pixel + 4, colours.top_left);
      if (!colours.seen) {
        colours.seen = true;
        std::copy(pixel, pixel + 4, colours.first);
      } else if (!colours.mixed && !SameColour(pixel, colours.first)) {
        colours.mixed = true;
        std::copy(pixel, pixel + 4, colours.different);
      }
    }
  };
  if (!ReadPngRows(path, accept_size, take_row, failure, &recorded)) return false;

  // the first bad cell picture by picture, column by column
  std::vector<ObjectImage> read(static_cast<size_t>(how.pictures));
  int changed = 0;
  int own_colour = 0;
  for (int picture = 0; picture < how.pictures; ++picture) {
    const std::string whose = how.pictures == 1 ? "the" : std::string("the ") + kKindNames[picture] + "'s";
    for (int column = 0; column < kImageColumns; ++column) {
      for (int row = 0; row < kImageRows; ++row) {
        const CellColours& colours = cells[picture * kImageCells + CellIndex(column, row)];
        const std::string place = "in " + whose + " cell at column " + std::to_string(column) +
                                  ", row " + std::to_string(row);
        if (colours.mixed) {
          // the top-left colour, and one the cell holds besides it
          const uint16_t* other =
              SameColour(colours.first, colours.top_left) ? colours.different : colours.first;
          *failure = MakeFailure(Step::kRefused, path, 0,
                                 "mixed colours " + RgbaName(colours.top_left) + " and " +
                                     RgbaName(other) + " " + place);
          return false;
        }
        int index = PaletteIndexOf(colours.top_left);
        if (index < 0) {
          const bool transparent = colours.top_left[3] != 0xFFFF;
          const int nearest = NearestOverBlack(colours.top_left);
          if (!how.nearest) {
            *failure = MakeFailure(
                Step::kRefused, path, 0,
                "colour " + RgbaName(colours.top_left) + " " + place +
                    (transparent ? " is transparent; --nearest takes it as drawn over black, as "
                                 : " is not one of the editor's 16 colours; the nearest is ") +
                    Described(nearest) + (transparent ? "" : ", which --nearest takes"));
            return false;
          }
          index = nearest;
          ++changed;
        }
        read[picture][CellIndex(column, row)] = index;
        if (colours.by_own_colour) ++own_colour;
      }
    }
  }
  std::copy(read.begin(), read.end(), images);
  if (mapped) *mapped = changed;
  if (by_own_colour) *by_own_colour = own_colour;
  return true;
}
