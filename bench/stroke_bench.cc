// What keeping the picture after each stroke costs: the editor's loop over
// strokes that each paint a new cell (a press and its release on it), run
// without this run's unsaved entry and with it. The difference per stroke
// is what the entry adds to the pass of a button's release, the pass after
// which that release shows on the screen. With a full history (the newest
// 100 of the user's entries and 100 of merges), the same with the listing
// that each new entry's stamp check reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "headless/headless.h"
#include "screens/editor.h"
#include "store/store.h"
#include "store/unsaved_picture.h"
#include "sample_store.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// every cell once: each release changes the picture, so each one is written
constexpr int kStrokes = kImageCells;

std::vector<headless::Step> Strokes() {
  std::vector<headless::Step> steps;
  for (int i = 0; i < kStrokes; ++i) {
    const int column = i % kImageColumns, row = i / kImageColumns;
    const int x = 282 + 5 * column, y = 290 + 5 * row;
    steps.push_back(headless::Press(x, y));
    steps.push_back(headless::Move(x, y));
  }
  steps.push_back(headless::Key());
  return steps;
}

// state.range(0): 0 without the unsaved entry, 1 with it, 2 with it in a
// full history.
void BM_StrokeRelease(benchmark::State& state) {
  ScopedTempDir dir;
  WriteSampleStore();
  const bool keep = state.range(0) != 0;
  if (state.range(0) == 2) {
    const std::string text = "0\n";
    Failure failure;
    for (int i = 0; i < 2 * kHistoryLimit; ++i) {
      if (!KeepStoreText(kStoreName, i % 2 ? HistoryReason::kBeforeMerge : HistoryReason::kBeforeSave,
                         std::to_string(i) + text, &failure)) {
        state.SkipWithError("the history could not be filled");
        return;
      }
    }
  }
  const std::vector<headless::Step> script = Strokes();
  int64_t total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    UnsavedPicture unsaved(kStoreName);
    headless::SetScript(script);
    const Clock::time_point start = Clock::now();
    const Next next = Making(0, kStoreName, keep ? &unsaved : nullptr);
    total += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    ++runs;
    if (next.screen != Next::kSaveDialog || headless::StepsLeft() != 0) {
      state.SkipWithError("the editor did not take the whole script");
      return;
    }
    if (keep && unsaved.entry().empty()) {
      state.SkipWithError("nothing was kept");
      return;
    }
    unsaved.Drop();
  }
  state.counters["us_per_stroke"] =
      runs ? static_cast<double>(total) / runs / kStrokes / 1000.0 : 0.0;
}
BENCHMARK(BM_StrokeRelease)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
