// make_screenshots FOLDER: renders the four screens through the headless
// backend, each driven by a script of mouse events and keys, and writes
// what each left on the screen as PNG files into FOLDER.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "image/png_file.h"
#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "store/store.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Key;
using headless::Move;
using headless::Press;
using headless::Step;

// The pictures of the store behind the screenshots, row by row, one hex
// digit per cell.
constexpr const char* kWall[kImageRows] = {
    "7777777777777777", "4444444744444447", "4444444744444447", "7777777777777777",
    "4447444444474444", "4447444444474444", "7777777777777777", "4444444744444447",
    "4444444744444447", "7777777777777777", "4447444444474444", "4447444444474444",
};
constexpr const char* kFloor[kImageRows] = {
    "8888777788887777", "8888777788887777", "8888777788887777", "8888777788887777",
    "7777888877778888", "7777888877778888", "7777888877778888", "7777888877778888",
    "8888777788887777", "8888777788887777", "8888777788887777", "8888777788887777",
};
constexpr const char* kPlayer[kImageRows] = {
    "0000000000000000", "000000EEEE000000", "00000EEEEEE00000", "00000E0EE0E00000",
    "00000EEEEEE00000", "000000EEEE000000", "0000CCCCCCCC0000", "000ECCCCCCCCE000",
    "000ECCCCCCCCE000", "0000011001100000", "0000011001100000", "0000666006660000",
};

ObjectImage Picture(const char* const rows[kImageRows]) {
  ObjectImage picture{};
  for (int r = 0; r < kImageRows; ++r) {
    for (int c = 0; c < kImageColumns; ++c) {
      const char digit = rows[r][c];
      picture[CellIndex(c, r)] = digit <= '9' ? digit - '0' : digit - 'A' + 10;
    }
  }
  return picture;
}

// Paints `picture` on the editor's blank canvas: for each colour, a press on
// its palette button, then a press inside each cell of that colour; then a
// move over the canvas so that the last cells show.
std::vector<Step> PaintingSteps(const ObjectImage& picture) {
  std::vector<Step> steps;
  for (int colour = 1; colour < 16; ++colour) {
    bool picked = false;
    for (int c = 0; c < kImageColumns; ++c) {
      for (int r = 0; r < kImageRows; ++r) {
        if (picture[CellIndex(c, r)] != colour) continue;
        if (!picked) {
          steps.push_back(Press(80 * (colour % 8) + 40, colour < 8 ? 25 : 77));
          picked = true;
        }
        steps.push_back(Press(282 + 5 * c, 290 + 5 * r));
      }
    }
  }
  steps.push_back(Move(365, 340));
  return steps;
}

struct Shot {
  const char* file;
  std::vector<Step> script;
  ScreenBody screen;  // followed through the flow up to its end
  bool runs_out;  // whether the screen is meant to end by its script running out
};

std::vector<Shot> Shots() {
  std::vector<Step> editing = PaintingSteps(Picture(kPlayer));
  std::vector<Step> saving = editing;
  saving.insert(saving.end(), {Key(), Move(350, 232), Key()});
  return {
      {"main_menu.png", {Move(340, 188), Key()}, [] {
         StartUp();
         return RunMainMenu();
       }, false},
      // the editor never ends by itself: its script runs out instead
      {"editor.png", editing, [] {
         StartUp();
         return Making(0);
       }, true},
      // the last key leaves the save dialog without saving
      {"save_dialog.png", saving, [] {
         StartUp();
         return Making(0);
       }, false},
      {"open_dialog.png", {Move(455, 190), Key()}, [] {
         StartUp();
         return OpenFile();
       }, false},
  };
}

bool WriteShot(const Shot& shot, const std::string& folder, std::string* error) {
  const ScreenRun run = RunFlowFrom(shot.script, shot.screen);
  if (run.ran_out != shot.runs_out || (!shot.runs_out && run.status != 0) || run.steps_left != 0) {
    *error = std::string(shot.file) + ": the screens ended with status " +
             std::to_string(run.status) + " and " + std::to_string(run.steps_left) +
             " steps left; " + run.error_output;
    if (!error->empty() && error->back() == '\n') error->pop_back();
    return false;
  }
  // the screens draw with the 16 colours only, so the PNG needs no more
  for (uint8_t pixel : run.screen) {
    if (pixel > 15) {
      *error = std::string(shot.file) + ": colour " + std::to_string(pixel) + " on the screen";
      return false;
    }
  }
  Failure failure;
  if (WriteIndexedPng(folder + "/" + shot.file, kScreenWidth, kScreenHeight, run.pixels(), 16,
                      &failure))
    return true;
  *error = std::string(shot.file) + ": " + Reason(failure);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshots FOLDER\n");
    return 2;
  }
  char folder[PATH_MAX];
  if (!realpath(argv[1], folder)) {
    std::perror(argv[1]);
    return 1;
  }

  // every screen works on a store of three different pictures, in a folder
  // of its own
  ScopedTempDir store_dir;
  StorePictures pictures = {Picture(kWall), Picture(kFloor), Picture(kPlayer)};
  WriteFileOrDie(kStoreName, StoreText(pictures));

  int failures = 0;
  for (const Shot& shot : Shots()) {
    std::string error;
    if (WriteShot(shot, folder, &error)) {
      std::printf("%s/%s\n", argv[1], shot.file);
    } else {
      std::fprintf(stderr, "make_screenshots: %s\n", error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
