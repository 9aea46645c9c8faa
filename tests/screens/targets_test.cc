// What each screen names as its targets (display/targets.h), which the
// browser's page magnifies for a finger: the rectangles the screen draws
// and tests, in its order, and nothing else; a press in the middle of each
// does what a press on it does.
#include "display/targets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/vga.h"
#include "screens/editor.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "screens/save_dialog.h"
#include "store/object_image.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace {

using headless::Idle;
using headless::Press;

struct Place {
  const char* label;
  int x, y, x2, y2, columns, rows;
};

struct Expected {
  const char* name;
  std::vector<Place> places;
};

std::string Describe(const char* label, int x, int y, int x2, int y2, int columns, int rows) {
  return std::string(" [") + label + " " + std::to_string(x) + "," + std::to_string(y) + " " +
         std::to_string(x2) + "," + std::to_string(y2) + " " + std::to_string(columns) + "x" +
         std::to_string(rows) + "]";
}

// The targets the screen named last, a group a line.
std::string Named() {
  std::string text;
  for (int g = 0; g < TargetGroupCount(); ++g) {
    const TargetGroup& group = TargetGroupAt(g);
    text += std::string(group.name()) + ":";
    for (int i = 0; i < group.size(); ++i) {
      const Target& t = group[i];
      text += Describe(t.label, t.x, t.y, t.x2, t.y2, t.columns, t.rows);
    }
    text += "\n";
  }
  return text;
}

std::string Describe(const std::vector<Expected>& groups) {
  std::string text;
  for (const Expected& group : groups) {
    text += std::string(group.name) + ":";
    for (const Place& p : group.places) text += Describe(p.label, p.x, p.y, p.x2, p.y2, p.columns, p.rows);
    text += "\n";
  }
  return text;
}

// The target `i` of group `g` that the screen named last.
Target NamedTarget(int g, int i) {
  EXPECT_LT(g, TargetGroupCount());
  if (g >= TargetGroupCount()) return Target{};
  EXPECT_LT(i, TargetGroupAt(g).size());
  return i < TargetGroupAt(g).size() ? TargetGroupAt(g)[i] : Target{};
}

ObjectImage Blank() {
  ObjectImage picture;
  picture.fill(0);
  return picture;
}

struct Case {
  const char* screen;
  std::function<Next()> body;
  std::vector<Expected> targets;
};

// The rectangles as the screens' tables give them: the menu's hot boxes
// with their texts' character cells, the palette's buttons and the
// canvas's frame with its 16 x 12 cells, each dialog's kind buttons.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"main menu", [] { StartUp(); return RunMainMenu(); },
       {{"menu",
         {{"New Object", 258, 148, 342, 159, 1, 1},
          {"Open Object", 255, 178, 344, 189, 1, 1},
          {"Exit", 278, 208, 311, 219, 1, 1}}}}},
      {"editor", [] { StartUp(); return Making(0); },
       {{"colours",
         {{"black", 0, 1, 79, 50, 1, 1},        {"blue", 80, 1, 159, 50, 1, 1},
          {"green", 160, 1, 239, 50, 1, 1},     {"cyan", 240, 1, 319, 50, 1, 1},
          {"red", 320, 1, 399, 50, 1, 1},       {"magenta", 400, 1, 479, 50, 1, 1},
          {"brown", 480, 1, 559, 50, 1, 1},     {"grey", 560, 1, 639, 50, 1, 1},
          {"darkgrey", 0, 52, 79, 102, 1, 1},   {"lightblue", 80, 52, 159, 102, 1, 1},
          {"lightgreen", 160, 52, 239, 102, 1, 1}, {"lightcyan", 240, 52, 319, 102, 1, 1},
          {"lightred", 320, 52, 399, 102, 1, 1},   {"lightmagenta", 400, 52, 479, 102, 1, 1},
          {"yellow", 480, 52, 559, 102, 1, 1},     {"white", 560, 52, 639, 102, 1, 1}}},
        {"grid", {{"the picture's grid", 280, 288, 360, 348, 16, 12}}}}},
      {"save dialog", [] { StartUp(); return SaveDialog(Blank()); },
       {{"kinds",
         {{"wall", 210, 220, 290, 270, 1, 1},
          {"floor", 290, 220, 370, 270, 1, 1},
          {"player", 370, 220, 450, 270, 1, 1}}}}},
      {"open dialog", [] { StartUp(); return OpenFile(); },
       {{"kinds",
         {{"wall", 160, 220, 240, 270, 1, 1},
          {"floor", 280, 220, 360, 270, 1, 1},
          {"player", 400, 220, 480, 270, 1, 1}}}}},
  };
  return cases;
}

TEST(ScreenTargets, EachScreenNamesItsOwnRectanglesInItsOrder) {
  for (const Case& c : Cases()) {
    ScopedTempDir dir;
    SetTargets({});
    RunScreen({Idle()}, c.body);
    EXPECT_EQ(Named(), Describe(c.targets)) << c.screen;
  }
}

TEST(ScreenTargets, ANewScreenChangesTheVersion) {
  ScopedTempDir dir;
  const int before = TargetsVersion();
  RunScreen({Idle()}, [] { StartUp(); return RunMainMenu(); });
  const int menu = TargetsVersion();
  EXPECT_NE(menu, before);
  RunScreen({Idle()}, [] { StartUp(); return Making(0); });
  EXPECT_NE(TargetsVersion(), menu);
}

// The canvas's grid target is its white frame, whole: every pixel of the
// target's outline is a grid line, and the cells' squares lie inside.
TEST(ScreenTargets, TheGridTargetIsTheCanvasFrame) {
  ScopedTempDir dir;
  const ScreenRun run = RunScreen({Idle()}, [] { StartUp(); return Making(0); });
  const Target grid = NamedTarget(1, 0);
  for (int x = grid.x; x <= grid.x2; ++x) {
    EXPECT_EQ(run.pixels()[grid.y * kScreenWidth + x], 15) << x;
    EXPECT_EQ(run.pixels()[grid.y2 * kScreenWidth + x], 15) << x;
    EXPECT_EQ(run.pixels()[(grid.y - 1) * kScreenWidth + x], 0) << x;
    EXPECT_EQ(run.pixels()[(grid.y2 + 1) * kScreenWidth + x], 0) << x;
  }
  for (int y = grid.y; y <= grid.y2; ++y) {
    EXPECT_EQ(run.pixels()[y * kScreenWidth + grid.x], 15) << y;
    EXPECT_EQ(run.pixels()[y * kScreenWidth + grid.x2], 15) << y;
    EXPECT_EQ(run.pixels()[y * kScreenWidth + grid.x - 1], 0) << y;
    EXPECT_EQ(run.pixels()[y * kScreenWidth + grid.x2 + 1], 0) << y;
  }
}

// Every lit pixel of a menu entry's text lies in its target.
TEST(ScreenTargets, EachMenuTargetHoldsItsWholeText) {
  ScopedTempDir dir;
  const ScreenRun run = RunScreen({Idle()}, [] { StartUp(); return RunMainMenu(); });
  const std::vector<Target> entries = {NamedTarget(0, 0), NamedTarget(0, 1), NamedTarget(0, 2)};
  // the rows of the entries and around them, above the pointer at (300, 240)
  for (int y = 140; y < 230; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (run.pixels()[y * kScreenWidth + x] == 0) continue;
      bool held = false;
      for (const Target& t : entries) held |= t.x <= x && x <= t.x2 && t.y <= y && y <= t.y2;
      EXPECT_TRUE(held) << "a lit pixel at " << x << "," << y << " in no target";
    }
  }
}

// A press in the middle of each target of the menu and of the dialogs
// does what a press on that entry or button does.
TEST(ScreenTargets, APressInTheMiddleOfATargetTakesIt) {
  struct PressCase {
    const char* screen;
    std::function<Next()> body;
    std::vector<Next::Screen> wanted;  // what each target's press returns, in order
  };
  const std::vector<PressCase> presses = {
      {"main menu", [] { StartUp(); return RunMainMenu(); },
       {Next::kEditor, Next::kOpenDialog, Next::kEnd}},
      {"open dialog", [] { StartUp(); return OpenFile(); },
       {Next::kEditor, Next::kEditor, Next::kEditor}},
  };
  for (const PressCase& p : presses) {
    for (size_t i = 0; i < p.wanted.size(); ++i) {
      ScopedTempDir dir;
      SetTargets({});
      RunScreen({Idle()}, p.body);
      const Target t = NamedTarget(0, static_cast<int>(i));
      const ScreenRun run = RunScreen({Press((t.x + t.x2) / 2, (t.y + t.y2) / 2)}, p.body);
      EXPECT_EQ(run.next.screen, p.wanted[i]) << p.screen << ", " << t.label;
      if (p.wanted[i] == Next::kEditor && std::string(p.screen) == "open dialog") {
        EXPECT_EQ(run.next.n, static_cast<int>(i) + 1) << t.label;
      }
    }
  }
}

}  // namespace
