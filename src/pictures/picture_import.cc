#include "pictures/picture_import.h"

#include <algorithm>
#include <vector>

#include "image/palette.h"
#include "image/palette_colours.h"
#include "image/png_reader.h"
#include "pictures/picture_png.h"
#include "store/object_image.h"

namespace {

std::string Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool SameColour(const uint16_t* a, const uint16_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The colours a set of pixels has shown, in whatever order they came: the
// first, and the first that differs from it.
struct SeenColours {
  uint16_t first[4] = {0, 0, 0, 0};
  uint16_t different[4] = {0, 0, 0, 0};
  bool seen = false;
  bool mixed = false;

  void Add(const uint16_t* pixel) {
    if (!seen) {
      seen = true;
      std::copy(pixel, pixel + 4, first);
    } else if (!mixed && !SameColour(pixel, first)) {
      mixed = true;
      std::copy(pixel, pixel + 4, different);
    }
  }
};

// What the pixels of one cell have shown. The fully transparent ones are
// kept apart, each as its own colour: the colour they stand for may be
// named by a text chunk after the pixels, and is known only at the end.
struct CellColours {
  uint16_t top_left[4] = {0, 0, 0, 0};  // as `clear` holds it when fully transparent
  bool top_left_clear = false;
  SeenColours drawn;  // the pixels that are not fully transparent
  SeenColours clear;  // the fully transparent ones, opaque where one of the 16
  bool clear_in_palette = false;  // one of them is one of the 16
};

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

// Opaque samples of one of the 16 colours.
void SetPaletteColour(int index, uint16_t* rgba) {
  rgba[0] = PaletteSample(index, 16);
  rgba[1] = PaletteSample(index, 8);
  rgba[2] = PaletteSample(index, 0);
  rgba[3] = 0xFFFF;
}

// The cell's colour as its top-left pixel shows it, and whether the cell
// holds another besides it, then in *other: a fully transparent pixel is
// the opaque colour `clear` (0 to 15), or with -1 its own colour where
// that is one of the 16, so that a cell mixing the two forms of a colour
// is that colour.
bool MixedColours(const CellColours& cell, int clear, uint16_t* top_left, uint16_t* other) {
  uint16_t named[4];
  if (clear >= 0) SetPaletteColour(clear, named);
  std::copy(cell.top_left, cell.top_left + 4, top_left);
  if (cell.top_left_clear && clear >= 0) std::copy(named, named + 4, top_left);
  // every colour the cell holds is among these
  const uint16_t* candidates[4] = {};
  int count = 0;
  if (cell.drawn.seen) candidates[count++] = cell.drawn.first;
  if (cell.drawn.mixed) candidates[count++] = cell.drawn.different;
  if (cell.clear.seen && clear >= 0) {
    candidates[count++] = named;
  } else if (cell.clear.seen) {
    candidates[count++] = cell.clear.first;
    if (cell.clear.mixed) candidates[count++] = cell.clear.different;
  }
  for (int i = 0; i < count; ++i) {
    if (SameColour(candidates[i], top_left)) continue;
    std::copy(candidates[i], candidates[i] + 4, other);
    return true;
  }
  return false;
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
  auto take_row = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t count, const uint16_t* rgba) {
    const int row = static_cast<int>(y) / cell;
    const bool top = static_cast<int>(y) % cell == 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t x = x0 + i * dx;
      CellColours& colours = at(static_cast<int>(x) / cell, row);
      const uint16_t* pixel = rgba + i * 4;
      const bool clear = pixel[3] == 0;
      uint16_t own[4];
      if (clear) {
        const int index = PaletteIndexOf(pixel);
        if (index >= 0) {
          SetPaletteColour(index, own);
          pixel = own;
          colours.clear_in_palette = true;
        }
        colours.clear.Add(pixel);
      } else {
        colours.drawn.Add(pixel);
      }
      if (top && static_cast<int>(x) % cell == 0) {
        std::copy(pixel, pixel + 4, colours.top_left);
        colours.top_left_clear = clear;
      }
    }
  };
  // the image's own word on its transparent colour, wherever it stands
  int recorded = -1;
  if (!ReadPngRows(path, accept_size, take_row, failure, &recorded)) return false;
  const int clear = how.transparent >= 0                ? how.transparent
                    : recorded < kPaletteColourCount ? recorded
                                                       : -1;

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
        uint16_t top_left[4];
        uint16_t other[4];
        if (MixedColours(colours, clear, top_left, other)) {
          *failure = MakeFailure(Step::kRefused, path, 0,
                                 "mixed colours " + RgbaName(top_left) + " and " +
                                     RgbaName(other) + " " + place);
          return false;
        }
        int index = PaletteIndexOf(top_left);
        if (index < 0) {
          const bool transparent = top_left[3] != 0xFFFF;
          const int nearest = NearestOverBlack(top_left);
          if (!how.nearest) {
            *failure = MakeFailure(
                Step::kRefused, path, 0,
                "colour " + RgbaName(top_left) + " " + place +
                    (transparent ? " is transparent; --nearest takes it as drawn over black, as "
                                 : " is not one of the editor's 16 colours; the nearest is ") +
                    Described(nearest) + (transparent ? "" : ", which --nearest takes"));
            return false;
          }
          index = nearest;
          ++changed;
        }
        read[picture][CellIndex(column, row)] = index;
        if (clear < 0 && colours.clear_in_palette) ++own_colour;
      }
    }
  }
  std::copy(read.begin(), read.end(), images);
  if (mapped) *mapped = changed;
  if (by_own_colour) *by_own_colour = own_colour;
  return true;
}
