// Pictures read back from a PNG image: one picture of 16 x 12 cells, or a
// sheet of all three side by side in store order as export writes it.
#pragma once

#include <string>

#include "files/failure.h"
#include "store/store.h"

struct PictureImport {
  int pictures = 1;      // 1, or kKindCount for a whole sheet
  int scale = 0;         // pixels on a cell's side; 0: from the image's width
  bool nearest = false;  // map a colour not among the 16 to its nearest
  // The colour a fully transparent pixel is, whatever its own: the one
  // export made transparent. -1: as the image's "objedit transparent" text
  // says, else the pixel's own colour where it is one of the 16.
  int transparent = -1;
};

// Reads the PNG at `path` ("-": standard input) into images[0] to
// images[pictures - 1]. Each cell must be all one colour; without
// `nearest`, one of the 16 exactly, opaque or fully transparent (a
// transparent colour of export), a fully transparent pixel taken as the
// opaque colour it stands for (PictureImport::transparent). *by_own_colour
// (if given) counts the cells with fully transparent pixels taken as their
// own colour, where no transparent colour was named. With `nearest`, any other pixel that is not
// opaque is taken as drawn over black, and a colour not among the 16
// becomes its nearest (NearestPaletteColour); *mapped counts the cells so
// changed. False with *failure as ReadPngRows gives it; a refused cell is
// Step::kRefused naming the first bad one, picture by picture and column
// by column, as the store holds them. Memory stays a few rows of the
// image whatever its size.
bool ImportPictures(const std::string& path, const PictureImport& how, ObjectImage* images,
                    int* mapped, Failure* failure, int* by_own_colour = nullptr);
