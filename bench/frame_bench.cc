// What the window adds to a pass that changed pixels: the conversion of the
// whole 640 x 480 screen of palette indices to the ARGB pixels it shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/palette.h"
#include "display/vga.h"

namespace {

void BM_ScreenToArgb(benchmark::State& state) {
  std::vector<uint8_t> screen(kScreenWidth * kScreenHeight);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7 % 16);
  std::vector<uint32_t> argb(screen.size());
  for (auto _ : state) {
    ScreenToArgb(screen.data(), argb.data(), kScreenWidth * 4);
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * screen.size());
}
BENCHMARK(BM_ScreenToArgb)->Unit(benchmark::kMicrosecond);

}  // namespace
