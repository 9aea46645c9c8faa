// What the window adds to a pass that changed pixels: converting the
// changed part of the screen of palette indices into the window's pixels,
// magnified. The whole frame is what a resized window costs; a pointer's
// square is what a typical event costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "image/palette.h"
#include "display/vga.h"
#include "sdl/window_placement.h"

namespace {

void DrawArea(benchmark::State& state, const backend::ScreenRect& area) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint8_t> screen(kScreenWidth * kScreenHeight);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7 % 16);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = PaletteArgb(i);
  const int width = kScreenWidth * scale, height = kScreenHeight * scale;
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  const WindowPixels out{window.data(), width * 4, width, height, 4};
  const WindowPlacement placement = WindowPlacement::ForWindow(width, height);
  for (auto _ : state) {
    DrawScreenArea(screen.data(), area, placement, colours, out);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * area.w * area.h);
}

void BM_DrawWholeFrame(benchmark::State& state) {
  DrawArea(state, backend::ScreenRect{0, 0, kScreenWidth, kScreenHeight});
}
BENCHMARK(BM_DrawWholeFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DrawPointerSquare(benchmark::State& state) {
  DrawArea(state, backend::ScreenRect{300, 240, 7, 7});
}
BENCHMARK(BM_DrawPointerSquare)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
