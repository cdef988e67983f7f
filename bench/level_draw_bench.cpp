// Drawing and recoloring the largest act there is (16384 x 2048 pixels, both planes), each next
// to the floor of writing the same bytes: a memset of the two planes for the drawing, a memcpy
// of the RGBA bytes for the recoloring.
//
//   level_draw_bench [benchmark options]
//   level_draw_bench --write-largest FILE   writes the synthetic image of that act (Sonic 2,
//                                           entry 5, act 1) for measuring `qvpal render`

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "level/level_picture.h"
#include "tests/support/level_images.h"

namespace {

constexpr std::uint32_t VIEW_WIDTH = 640;
constexpr std::uint32_t VIEW_HEIGHT = 448;

struct Largest
{
  std::vector<std::uint8_t> image;
  PaletteStore store;
  LevelAct act;
  ActPicture picture;
  std::vector<std::uint8_t> view; // both planes composed
  ViewColors colors{};
};

Largest MakeLargest(int game)
{
  Largest largest;
  largest.image = SyntheticLevelImage(game, {1, true, true});
  largest.store = SyntheticLevelStore(game, largest.image.size());
  largest.act = ActsOfEntry(largest.store, 5, nullptr).at(0);
  ActResult drawn = DrawAct(largest.image, largest.store, largest.act);
  if (!drawn.Error.empty()) {
    std::fprintf(stderr, "%s\n", drawn.Error.c_str());
    std::exit(1);
  }
  largest.picture = std::move(drawn.Picture);
  largest.view = ComposeView(largest.picture, PlaneView::Both);
  largest.colors = ColorsOfAct(largest.store, largest.act);
  return largest;
}

Largest& Sonic2()
{
  static Largest largest = MakeLargest(3);
  return largest;
}

Largest& Sonic1()
{
  static Largest largest = MakeLargest(1);
  return largest;
}

void BM_DrawLargestAct(benchmark::State& state)
{
  Largest& l = Sonic2();
  for (auto _ : state) {
    ActResult result = DrawAct(l.image, l.store, l.act);
    benchmark::DoNotOptimize(result.Picture.Foreground.data());
  }
  state.counters["pixels"] = double(l.picture.Width) * l.picture.Height;
}

void BM_DrawLargestActSonic1(benchmark::State& state)
{
  Largest& l = Sonic1();
  for (auto _ : state) {
    ActResult result = DrawAct(l.image, l.store, l.act);
    benchmark::DoNotOptimize(result.Picture.Foreground.data());
  }
}

// Drawing again into the planes of the previous picture, as a preview switching acts can.
void BM_DrawLargestActReusingPlanes(benchmark::State& state)
{
  Largest& l = Sonic2();
  LevelImage level(l.image, l.store);
  ActResult result = level.Draw(l.act);
  for (auto _ : state) {
    result = level.Draw(l.act, std::move(result.Picture));
    benchmark::DoNotOptimize(result.Picture.Foreground.data());
  }
}

// The floor of drawing: allocating and filling the two planes' bytes.
void BM_FillPlanes(benchmark::State& state)
{
  const Largest& l = Sonic2();
  const std::size_t size = std::size_t{l.picture.Width} * l.picture.Height;
  for (auto _ : state) {
    std::vector<std::uint8_t> fg(size, PIXEL_TRANSPARENT);
    std::vector<std::uint8_t> bg(size, PIXEL_TRANSPARENT);
    benchmark::DoNotOptimize(fg.data());
    benchmark::DoNotOptimize(bg.data());
  }
}

void BM_ComposeWholeAct(benchmark::State& state)
{
  const Largest& l = Sonic2();
  for (auto _ : state) {
    std::vector<std::uint8_t> view = ComposeView(l.picture, PlaneView::Both);
    benchmark::DoNotOptimize(view.data());
  }
}

void BM_RecolorView(benchmark::State& state)
{
  const Largest& l = Sonic2();
  std::vector<std::uint32_t> out(std::size_t{VIEW_WIDTH} * VIEW_HEIGHT);
  for (auto _ : state) {
    Recolor(l.view, l.picture.Width, 1000, 300, VIEW_WIDTH, VIEW_HEIGHT, l.colors, out.data(),
            VIEW_WIDTH);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_MemcpyViewRgba(benchmark::State& state)
{
  std::vector<std::uint32_t> in(std::size_t{VIEW_WIDTH} * VIEW_HEIGHT, 0x12345678u);
  std::vector<std::uint32_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_RecolorWholeAct(benchmark::State& state)
{
  const Largest& l = Sonic2();
  std::vector<std::uint32_t> out(l.view.size());
  for (auto _ : state) {
    Recolor(l.view, l.picture.Width, 0, 0, l.picture.Width, l.picture.Height, l.colors, out.data(),
            l.picture.Width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_MemcpyWholeRgba(benchmark::State& state)
{
  const Largest& l = Sonic2();
  std::vector<std::uint32_t> in(l.view.size(), 0x12345678u);
  std::vector<std::uint32_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_CountUsage(benchmark::State& state)
{
  const Largest& l = Sonic2();
  for (auto _ : state) {
    CellUsage usage = CountUsage(l.picture);
    benchmark::DoNotOptimize(usage.Foreground.data());
  }
}

BENCHMARK(BM_DrawLargestAct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLargestActSonic1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLargestActReusingPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWholeAct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountUsage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolorView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyViewRgba)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecolorWholeAct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWholeRgba)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
  const Largest& l = Sonic2();
  std::printf("\nThe largest act: %u x %u pixels a plane.\n", l.picture.Width, l.picture.Height);
  std::printf("Ratios to the floor of the same bytes, real time (CPU time):\n");
  reporter.Ratio("draw (S2, 128x128 chunks) / fill both planes", {"BM_DrawLargestAct"},
                 {"BM_FillPlanes"});
  reporter.Ratio("draw (S1, 256x256 chunks) / fill both planes", {"BM_DrawLargestActSonic1"},
                 {"BM_FillPlanes"});
  reporter.Ratio("draw into the previous planes / fill both planes",
                 {"BM_DrawLargestActReusingPlanes"}, {"BM_FillPlanes"});
  reporter.Ratio("recolor 640x448 / memcpy of its RGBA", {"BM_RecolorView"}, {"BM_MemcpyViewRgba"});
  reporter.Ratio("recolor whole act / memcpy of its RGBA", {"BM_RecolorWholeAct"},
                 {"BM_MemcpyWholeRgba"});
  std::printf("Targets: draw at most 100 ms; recolor 640x448 at most 1 ms; the whole act at "
              "most 3x its memcpy.\n");
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::string(argv[1]) == "--write-largest") {
    const std::vector<std::uint8_t> image = SyntheticLevelImage(3, {1, true, true});
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Sonic2();
  Sonic1();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
