// The store operations a user waits for: the editor's start-up load of a
// stored picture and the save dialog's full save, flushed to disk. Both
// work on a complete store in a fresh folder, timed by the wall clock since
// the save waits for the disk.
#include <benchmark/benchmark.h>

#include <string>

#include "store/store.h"
#include "sample_store.h"
#include "support/temp_dir.h"

namespace {

void BM_LoadImage(benchmark::State& state) {
  ScopedTempDir dir;
  WriteSampleStore();
  ObjectImage image;
  for (auto _ : state) {
    LoadImage(3, image);  // reads all three pictures, the player last
    benchmark::DoNotOptimize(image.data());
  }
  if (image[1] != SampleCell(2, 1)) state.SkipWithError("the sample store did not load");
}
BENCHMARK(BM_LoadImage)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RewriteStore(benchmark::State& state) {
  ScopedTempDir dir;
  WriteSampleStore();
  ObjectImage edited;
  for (int cell = 0; cell < kImageCells; ++cell) edited[cell] = cell % 16;
  for (auto _ : state) {
    const SaveReport report = RewriteStore(ObjectKind::floor, edited);
    if (!report.saved()) {
      state.SkipWithError(Reason(*report.failure).c_str());
      break;
    }
  }
}
BENCHMARK(BM_RewriteStore)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Two pictures in turn, so that every save replaces a store the history
// does not hold yet and first keeps a copy of it (the history trimmed to
// its newest 100 entries as it grows).
void BM_RewriteStoreKeepingHistory(benchmark::State& state) {
  ScopedTempDir dir;
  WriteSampleStore();
  ObjectImage edited[2];
  for (int cell = 0; cell < kImageCells; ++cell) {
    edited[0][cell] = cell % 16;
    edited[1][cell] = 15 - cell % 16;
  }
  int turn = 0;
  for (auto _ : state) {
    const SaveReport report = RewriteStore(ObjectKind::floor, edited[turn]);
    if (!report.saved()) {
      state.SkipWithError(Reason(*report.failure).c_str());
      break;
    }
    turn ^= 1;
  }
}
BENCHMARK(BM_RewriteStoreKeepingHistory)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
