// Draws objedit's icon, a player picture of 16 x 12 cells in the 16 colours,
// into hicolor/SIZExSIZE/apps/objedit.png under the folder given, for each
// size the desktop asks for. Each cell becomes a square of SIZE / 16 pixels
// (nearest neighbour, so the icon stays crisp), and the picture sits in the
// middle of the square icon between clear bands.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/png_file.h"

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 12;
constexpr int kColours = 16;
constexpr int kClear = kColours;  // the palette entry after the 16 colours
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// row by row, one hex digit per cell, as "objtool show --plain" prints it
constexpr const char* kPicture[kRows] = {
    "9999999999999999",
    "9999966666699999",
    "99999EEEEEE99999",
    "99999E0EE0E99999",
    "99999EEEEEE99999",
    "9999444444449999",
    "999E44444444E999",
    "9999944444499999",
    "9999911991199999",
    "9999911991199999",
    "AAAAA00AA00AAAAA",
    "2222222222222222",
};

int Colour(char digit) { return digit <= '9' ? digit - '0' : digit - 'A' + 10; }

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "make_icons: %s: %s\n", folder.c_str(), std::strerror(errno));
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  for (int size : kSizes) {
    const int cell = size / kColumns;
    const int top = (size - kRows * cell) / 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, kClear);
    for (int y = 0; y < kRows * cell; ++y)
      for (int x = 0; x < size; ++x)
        pixels[static_cast<size_t>(top + y) * size + x] = Colour(kPicture[y / cell][x / cell]);

    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string folder = std::string(argv[1]) + "/hicolor/" + name + "/apps";
    if (!MakeFolders(folder)) return 1;
    Failure failure;
    const std::string path = folder + "/objedit.png";
    if (!WriteIndexedPng(path, size, size, pixels.data(), kColours + 1, &failure, kClear)) {
      std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), Reason(failure).c_str());
      return 1;
    }
  }
  return 0;
}
