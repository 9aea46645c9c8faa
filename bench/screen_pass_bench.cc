// The cost of one pass of a screen's loop for its heaviest event, measured
// on the real loop. Each screen runs in this process over the headless
// backend with a script of events that alternate between two positions in
// one box (so that every pass really redraws), and the flow goes on to the
// key that ends the program. A long and a short script run in turn; their
// difference divided by the extra events is the cost of one pass, free of
// the set-up and the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "headless/headless.h"
#include "screens/editor.h"
#include "screens/flow.h"
#include "screens/main_menu.h"
#include "screens/open_dialog.h"
#include "sample_store.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kShortEvents = 500;
constexpr int kExtraEvents = 10000;
constexpr int kRounds = 15;  // long and short script pairs per benchmark

struct Position {
  int x, y;
};

// One screen and the box whose events are timed.
struct PassCase {
  Next (*run_screen)();                  // the screen; the flow goes on from what it returns
  std::vector<headless::Step> lead_in;   // steps that reach the screen
  Position first, second;                // two positions in the box
  std::vector<headless::Step> way_out;   // steps that end the program
};

Next RunMenu() {
  StartUp();
  return RunMainMenu();
}
Next RunEditor() { return Making(0); }
// a choice would go on into the editor, whose script then runs out
Next RunOpenDialog() { return OpenFile(); }

std::vector<headless::Step> Script(const PassCase& c, int events) {
  std::vector<headless::Step> steps = c.lead_in;
  for (int i = 0; i < events; ++i) {
    const Position& p = i % 2 == 0 ? c.first : c.second;
    steps.push_back(headless::Move(p.x, p.y));
  }
  steps.insert(steps.end(), c.way_out.begin(), c.way_out.end());
  return steps;
}

// Runs the screen and the flow after it with the script; the time from the
// start of the screen to the end of the flow, or -1 when the flow did not
// end with status 0 at the end of the script.
int64_t TimeRun(const PassCase& c, const std::vector<headless::Step>& script) {
  headless::SetScript(script);
  const Clock::time_point start = Clock::now();
  const Ending ending = RunScreens(c.run_screen());
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  if (ending.status != 0 || headless::ScriptRanOut() || headless::StepsLeft() != 0) return -1;
  return elapsed;
}

// Runs the screen over `longer` and over `shorter` in turn and reports the
// difference divided by `per`: the cost of what only `longer` holds, free
// of the set-up and the end.
void TimeTheDifference(benchmark::State& state, const PassCase& c,
                       const std::vector<headless::Step>& longer,
                       const std::vector<headless::Step>& shorter, int per) {
  ScopedTempDir dir;
  WriteSampleStore();
  for (auto _ : state) {
    const int64_t longer_ns = TimeRun(c, longer);
    const int64_t shorter_ns = TimeRun(c, shorter);
    if (longer_ns < 0 || shorter_ns < 0) {
      state.SkipWithError("the screen did not end with status 0 at the end of its script");
      break;
    }
    state.SetIterationTime(static_cast<double>(longer_ns - shorter_ns) / per * 1e-9);
  }
}

void BM_ScreenPass(benchmark::State& state, const PassCase& c) {
  TimeTheDifference(state, c, Script(c, kShortEvents + kExtraEvents), Script(c, kShortEvents),
                    kExtraEvents);
}

// The time a screen takes to work through a burst of kBurstEvents mouse
// events that are all waiting at once (the script has no idle step between
// them), from the first event's pass to the last one shown: what the user
// waits for after the machine was busy for a moment. The screen without the
// burst is timed too, and taken away.
constexpr int kBurstEvents = 3000;

void BM_ScreenBurst(benchmark::State& state, const PassCase& c) {
  // an idle step after the burst: the queue is empty and the last pass shown
  auto burst_script = [&c](int events) {
    std::vector<headless::Step> steps = Script(c, events);
    steps.insert(steps.end() - static_cast<long>(c.way_out.size()), headless::Idle());
    return steps;
  };
  TimeTheDifference(state, c, burst_script(kBurstEvents), burst_script(0), 1);
}

// ---------------------------------------------------------------- cases

// Any menu event rewrites every text; both positions lie in the hot box of
// "New Object", which is written red.
const PassCase kMenu{RunMenu, {}, {290, 155}, {310, 155}, {headless::Key()}};

// The editor redraws the whole canvas (frame and 192 cells) for a position
// in the canvas box; a key then opens the save dialog and a second ends it.
const PassCase kEditorCanvas{RunEditor, {}, {300, 300}, {340, 330},
                             {headless::Key(), headless::Key()}};

// y = 52 draws all 16 palette buttons, whatever x.
const PassCase kEditorPalette{RunEditor, {}, {100, 52}, {300, 52},
                              {headless::Key(), headless::Key()}};

// The save dialog redraws its three kind buttons and writes the prompt for
// a position in the repair box; no button is held, so nothing is chosen.
const PassCase kSaveDialog{RunEditor, {headless::Key()}, {250, 240}, {330, 240},
                           {headless::Key()}};

// The open dialog redraws the whole wall preview (192 cells) for a
// position in its preview box.
const PassCase kOpenDialog{RunOpenDialog, {}, {180, 300}, {220, 330}, {headless::Key()}};

void Register(const char* name, const PassCase& c) {
  benchmark::RegisterBenchmark(name, BM_ScreenPass, c)
      ->UseManualTime()
      ->Iterations(kRounds)
      ->Unit(benchmark::kMicrosecond);
}

const bool kRegistered = [] {
  Register("ScreenPass/menu_event", kMenu);
  Register("ScreenPass/editor_canvas_box", kEditorCanvas);
  Register("ScreenPass/editor_palette_row_y52", kEditorPalette);
  Register("ScreenPass/save_dialog_repair_box", kSaveDialog);
  Register("ScreenPass/open_dialog_preview_box", kOpenDialog);
  benchmark::RegisterBenchmark("ScreenBurst/menu_3000_events", BM_ScreenBurst, kMenu)
      ->UseManualTime()
      ->Iterations(kRounds)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScreenBurst/editor_canvas_box_3000_events", BM_ScreenBurst,
                               kEditorCanvas)
      ->UseManualTime()
      ->Iterations(kRounds)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
