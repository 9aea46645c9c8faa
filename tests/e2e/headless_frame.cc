// Runs objedit from start-up with the headless backend over a script of
// input given on the command line and writes the screen it leaves, one
// palette index per pixel, 640 x 480 bytes: what the real window must show
// after the same input.
//
//   headless_frame OUT [move:X,Y | press:X,Y | key | idle]...
//
// With --palette OUT it writes the 256 palette colours instead, 3 bytes
// each (red, green, blue), as the window shows them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "image/palette.h"
#include "support/screen_run.h"

namespace {

bool ParseStep(const std::string& word, headless::Step* step) {
  int x = 0, y = 0;
  char end = 0;
  if (word == "key") {
    *step = headless::Key();
  } else if (word == "idle") {
    *step = headless::Idle();
  } else if (std::sscanf(word.c_str(), "move:%d,%d%c", &x, &y, &end) == 2) {
    *step = headless::Move(x, y);
  } else if (std::sscanf(word.c_str(), "press:%d,%d%c", &x, &y, &end) == 2) {
    *step = headless::Press(x, y);
  } else {
    return false;
  }
  return true;
}

bool WriteFile(const char* path, const void* data, size_t size) {
  FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: headless_frame OUT [move:X,Y|press:X,Y|key|idle]...\n"
                         "       headless_frame --palette OUT\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--palette") == 0 && argc == 3) {
    uint8_t rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
      const uint32_t argb = PaletteArgb(i);
      rgb[3 * i] = argb >> 16 & 0xFF;
      rgb[3 * i + 1] = argb >> 8 & 0xFF;
      rgb[3 * i + 2] = argb & 0xFF;
    }
    return WriteFile(argv[2], rgb, sizeof rgb) ? 0 : 1;
  }
  std::vector<headless::Step> script;
  for (int i = 2; i < argc; ++i) {
    headless::Step step;
    if (!ParseStep(argv[i], &step)) {
      std::fprintf(stderr, "headless_frame: not a step: %s\n", argv[i]);
      return 2;
    }
    script.push_back(step);
  }
  // the program runs until it ends or the script runs out
  const ScreenRun run = RunProgram(script);
  if (run.steps_left != 0) {
    std::fprintf(stderr, "headless_frame: %d steps not taken\n", run.steps_left);
    return 1;
  }
  return WriteFile(argv[1], run.screen.data(), run.screen.size()) ? 0 : 1;
}
