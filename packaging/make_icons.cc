// Draws objedit's icon (image/icon.h, the picture the window shows too)
// into hicolor/SIZExSIZE/apps/objedit.png under the folder given, for each
// size the desktop asks for.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/icon.h"
#include "image/png_file.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// Creates the path from its first part down: for "a/b" it makes "a", then "a/b". The search starts
// at index 1 so that the leading slash of an absolute path does not yield an empty folder name.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    // A folder that exists already is no error, since the sizes share their parent folders and the
    // program may run again.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "make_icons: %s: %s\n", folder.c_str(), std::strerror(errno));
      return false;
    }
    // Without a further slash, substr took the whole path, so the test must follow mkdir or the
    // last folder would not be made.
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons FOLDER\n");
    return 2;
  }
  // The first failure ends the run with status 1; icons written before it stay.
  for (int size : kSizes) {
    const std::vector<uint8_t> pixels = DrawIcon(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string folder = std::string(argv[1]) + "/hicolor/" + name + "/apps";
    if (!MakeFolders(folder)) return 1;
    Failure failure;
    const std::string path = folder + "/objedit.png";
    if (!WriteIndexedPng(path, size, size, pixels.data(), kIconPaletteSize, &failure, kIconClear)) {
      std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), Reason(failure).c_str());
      return 1;
    }
  }
  return 0;
}
