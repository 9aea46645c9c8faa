// The cost of one pass of a screen's loop for its heaviest event, measured
// on the real loop. A loop never returns, so each screen runs in a child
// process over the headless backend with a script of events that alternate
// between two positions in one box (so that every pass really redraws),
// and ends by the key that leaves the screen. The child times itself from
// the start of the screen to its exit. A long and a short script run in
// turn; their difference divided by the extra events is the cost of one
// pass, free of the set-up, the fork and the exit.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "headless/headless.h"
#include "screens/editor.h"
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
  void (*run_screen)();                  // never returns
  std::vector<headless::Step> lead_in;   // steps that reach the screen
  Position first, second;                // two positions in the box
  std::vector<headless::Step> way_out;   // steps that end the program
};

void RunMenu() {
  StartUp();
  RunMainMenu();
}
void RunEditor() { Making(0); }
void RunOpenDialog() {
  OpenFile();
  std::exit(EXIT_FAILURE);  // a choice was made: the script is wrong
}

// What the child leaves for the parent.
struct Shared {
  int64_t elapsed_ns;
};
Shared* g_shared = nullptr;
Clock::time_point g_child_start;

void PublishElapsed() {
  g_shared->elapsed_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - g_child_start).count();
}

std::vector<headless::Step> Script(const PassCase& c, int events) {
  std::vector<headless::Step> steps = c.lead_in;
  for (int i = 0; i < events; ++i) {
    const Position& p = i % 2 == 0 ? c.first : c.second;
    steps.push_back(headless::Move(p.x, p.y));
  }
  steps.insert(steps.end(), c.way_out.begin(), c.way_out.end());
  return steps;
}

// Runs the screen in a child with the script; the child's own time from the
// start of the screen to its exit, or -1 when it did not end with status 0.
int64_t TimeChild(const PassCase& c, const std::vector<headless::Step>& script) {
  g_shared->elapsed_ns = -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    headless::SetScript(script);
    std::atexit(PublishElapsed);
    g_child_start = Clock::now();
    c.run_screen();
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return g_shared->elapsed_ns;
}

// Runs the screen over `longer` and over `shorter` in turn, each in a child,
// and reports the difference divided by `per`: the cost of what only
// `longer` holds, free of the set-up and the exit.
void TimeTheDifference(benchmark::State& state, const PassCase& c,
                       const std::vector<headless::Step>& longer,
                       const std::vector<headless::Step>& shorter, int per) {
  ScopedTempDir dir;
  WriteSampleStore();
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    state.SkipWithError("mmap failed");
    return;
  }
  g_shared = static_cast<Shared*>(memory);
  for (auto _ : state) {
    const int64_t longer_ns = TimeChild(c, longer);
    const int64_t shorter_ns = TimeChild(c, shorter);
    if (longer_ns < 0 || shorter_ns < 0) {
      state.SkipWithError("the screen did not end with status 0 at the end of its script");
      break;
    }
    state.SetIterationTime(static_cast<double>(longer_ns - shorter_ns) / per * 1e-9);
  }
  munmap(memory, sizeof(Shared));
  g_shared = nullptr;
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
