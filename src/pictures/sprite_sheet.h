// The sprite-sheet description export writes beside its image for game
// engines: the common JSON shape of texture packers, one frame per picture
// by its kind's name, with its rectangle in the image's pixels.
#pragma once

#include <string>

// The JSON for the image `image_name` holding the chosen pictures side by
// side at `scale` pixels per cell; `only` is a kind index 0 to 2, or -1
// for all three. With a `transparent` colour 0 to 15, the meta part names
// it: its number, name and RGB.
std::string SpriteSheetJson(const std::string& image_name, int only, int scale,
                            int transparent = -1);

