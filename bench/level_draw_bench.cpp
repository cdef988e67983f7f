// Opening and drawing the largest act there is (16384 x 2048 pixels), each next to a floor
// measured in the same run:
//   BM_OpenAct             decoding the act's streams into a scene (nothing drawn)
//   BM_DecodeStreams       the decoding alone: the floor of opening
//   BM_OpenAndStartView    opening plus the 320 x 224 start view, drawn by a fresh scene
//   BM_StartViewWarm       the start view again, its chunks built
//   BM_RegionFresh         one 256 x 256 region of a fresh scene, the time to first see it
//   BM_CountUsage          exact counts of the whole act, per band and layer, from its chunks
//   BM_ComposeWholeByBands the whole act composed a band of rows at a time, as `qvpal render
//                          --view whole` does, against BM_FillWhole (memset of the same bytes)
//   BM_RecolorView         640 x 448 pixels recolored from regions, against a memcpy of their
//                          RGBA bytes
//
//   level_draw_bench [benchmark options]
//   level_draw_bench --write-largest FILE   writes the synthetic image of that act (Sonic 2,
//                                           entry 5, act 1) for measuring `qvpal render`

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "level/level_games.h"
#include "level/level_picture.h"
#include "tests/support/level_images.h"

namespace {

constexpr std::uint32_t VIEW_WIDTH = 640;
constexpr std::uint32_t VIEW_HEIGHT = 448;

struct Largest
{
  std::vector<std::uint8_t> image;
  PaletteStore store;
  EntryView act;
  std::shared_ptr<const LevelScene> scene; // opened once, its chunks built as the runs go
  std::vector<BandColors> colors;
};

Largest MakeLargest(int game)
{
  Largest largest;
  SyntheticLevelOptions options;
  options.Largest = true;
  largest.image = SyntheticLevelImage(game, options);
  largest.store = SyntheticLevelStore(game, largest.image.size());
  largest.act = ViewsOfEntry(largest.store, game == 6 ? 25 : 5, nullptr).at(0);
  SceneResult opened = OpenView(largest.image, largest.store, largest.act);
  if (!opened.Scene) {
    std::fprintf(stderr, "%s\n", opened.Error.c_str());
    std::exit(1);
  }
  largest.scene = std::move(opened.Scene);
  largest.colors = ColorsOfScene(largest.store, *largest.scene);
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

void BM_OpenAct(benchmark::State& state)
{
  Largest& l = Sonic2();
  for (auto _ : state) {
    SceneResult opened = OpenView(l.image, l.store, l.act);
    benchmark::DoNotOptimize(opened.Scene.get());
  }
}

void BM_DecodeStreams(benchmark::State& state)
{
  Largest& l = Sonic2();
  for (auto _ : state) {
    DecodeCache cache;
    LevelData data;
    benchmark::DoNotOptimize(LoadLevelData(l.image, l.store, l.act, cache, data));
  }
}

void OpenAndStartView(benchmark::State& state, Largest& l)
{
  std::vector<std::uint8_t> view(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  for (auto _ : state) {
    SceneResult opened = OpenView(l.image, l.store, l.act);
    opened.Scene->ComposeView(opened.Scene->StartX(), opened.Scene->StartY(), START_VIEW_WIDTH,
                              START_VIEW_HEIGHT, {}, view, START_VIEW_WIDTH);
    benchmark::DoNotOptimize(view.data());
  }
}

void BM_OpenAndStartView(benchmark::State& state)
{
  OpenAndStartView(state, Sonic2());
}

void BM_OpenAndStartViewSonic1(benchmark::State& state)
{
  OpenAndStartView(state, Sonic1());
}

void BM_DecodeStreamsSonic1(benchmark::State& state)
{
  Largest& l = Sonic1();
  for (auto _ : state) {
    DecodeCache cache;
    LevelData data;
    benchmark::DoNotOptimize(LoadLevelData(l.image, l.store, l.act, cache, data));
  }
}

void BM_StartViewWarm(benchmark::State& state)
{
  const Largest& l = Sonic2();
  std::vector<std::uint8_t> view(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  for (auto _ : state) {
    l.scene->ComposeView(l.scene->StartX(), l.scene->StartY(), START_VIEW_WIDTH, START_VIEW_HEIGHT,
                         {}, view, START_VIEW_WIDTH);
    benchmark::DoNotOptimize(view.data());
  }
}

void BM_RegionFresh(benchmark::State& state)
{
  Largest& l = Sonic2();
  std::vector<std::uint8_t> region(std::size_t{REGION_SIZE} * REGION_SIZE);
  for (auto _ : state) {
    state.PauseTiming();
    SceneResult opened = OpenView(l.image, l.store, l.act);
    state.ResumeTiming();
    opened.Scene->ComposeView(4 * REGION_SIZE, 2 * REGION_SIZE, REGION_SIZE, REGION_SIZE, {},
                              region, REGION_SIZE);
    benchmark::DoNotOptimize(region.data());
  }
}

void BM_CountUsage(benchmark::State& state)
{
  Largest& l = Sonic2();
  for (auto _ : state) {
    state.PauseTiming();
    SceneResult opened = OpenView(l.image, l.store, l.act);
    state.ResumeTiming();
    benchmark::DoNotOptimize(opened.Scene->CountUsage().data());
  }
}

// A megabyte of view a band, as `qvpal render` composes it.
constexpr std::size_t BAND_PIXELS = 1u << 20;

void BM_ComposeWholeByBands(benchmark::State& state)
{
  const Largest& l = Sonic2();
  const LevelScene& scene = *l.scene;
  const std::uint32_t rows = static_cast<std::uint32_t>(BAND_PIXELS / scene.Width());
  std::vector<std::uint8_t> band(std::size_t{rows} * scene.Width());
  for (auto _ : state) {
    for (std::uint32_t top = 0; top < scene.Height(); top += rows) {
      scene.ComposeView(0, top, scene.Width(), rows, {}, band, scene.Width());
      benchmark::DoNotOptimize(band.data());
    }
  }
  state.counters["pixels"] = double(scene.Width()) * scene.Height();
}

// The floor of composing: writing the same bytes into the same band.
void BM_FillWhole(benchmark::State& state)
{
  const Largest& l = Sonic2();
  const LevelScene& scene = *l.scene;
  const std::uint32_t rows = static_cast<std::uint32_t>(BAND_PIXELS / scene.Width());
  std::vector<std::uint8_t> band(std::size_t{rows} * scene.Width());
  for (auto _ : state) {
    for (std::uint32_t top = 0; top < scene.Height(); top += rows) {
      std::memset(band.data(), static_cast<int>(top & 0x3F), band.size());
      benchmark::DoNotOptimize(band.data());
    }
  }
}

void BM_RecolorView(benchmark::State& state)
{
  const Largest& l = Sonic2();
  RegionCache regions(l.scene, 16);
  std::vector<std::uint32_t> out(std::size_t{VIEW_WIDTH} * VIEW_HEIGHT);
  // 640 x 448 from (1000, 300): parts of nine regions, as a view sees them.
  constexpr std::uint32_t X = 1000;
  constexpr std::uint32_t Y = 300;
  for (auto _ : state) {
    for (std::uint32_t row = Y / REGION_SIZE; row * REGION_SIZE < Y + VIEW_HEIGHT; ++row)
      for (std::uint32_t column = X / REGION_SIZE; column * REGION_SIZE < X + VIEW_WIDTH;
           ++column) {
        const std::uint32_t from_x = std::max(X, column * REGION_SIZE);
        const std::uint32_t from_y = std::max(Y, row * REGION_SIZE);
        const std::uint32_t width = std::min(X + VIEW_WIDTH, (column + 1) * REGION_SIZE) - from_x;
        const std::uint32_t height = std::min(Y + VIEW_HEIGHT, (row + 1) * REGION_SIZE) - from_y;
        const std::uint8_t* region = regions.Region(column, row, {});
        const std::size_t offset =
            std::size_t{from_y - row * REGION_SIZE} * REGION_SIZE + (from_x - column * REGION_SIZE);
        Recolor(std::span(region + offset, std::size_t{REGION_SIZE} * REGION_SIZE - offset),
                REGION_SIZE, from_y, width, height, l.colors,
                out.data() + std::size_t{from_y - Y} * VIEW_WIDTH + (from_x - X), VIEW_WIDTH);
      }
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

BENCHMARK(BM_OpenAct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndStartView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndStartViewSonic1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStreamsSonic1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartViewWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountUsage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWholeByBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolorView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyViewRgba)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
  const Largest& l = Sonic2();
  std::printf("\nThe largest act: %u x %u pixels a plane.\n", l.scene->Width(), l.scene->Height());
  std::printf("Ratios to the floor measured in the same run, real time (CPU time):\n");
  reporter.Ratio("open / decode the streams", {"BM_OpenAct"}, {"BM_DecodeStreams"});
  reporter.Ratio("open + start view (S2) / decode", {"BM_OpenAndStartView"}, {"BM_DecodeStreams"});
  reporter.Ratio("open + start view (S1) / decode", {"BM_OpenAndStartViewSonic1"},
                 {"BM_DecodeStreamsSonic1"});
  reporter.Ratio("count the whole act / decode", {"BM_CountUsage"}, {"BM_DecodeStreams"});
  reporter.Ratio("compose the whole act by bands / memset", {"BM_ComposeWholeByBands"},
                 {"BM_FillWhole"});
  reporter.Ratio("recolor 640x448 / memcpy of its RGBA", {"BM_RecolorView"}, {"BM_MemcpyViewRgba"});
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::string(argv[1]) == "--write-largest") {
    SyntheticLevelOptions options;
    options.Largest = true;
    const std::vector<std::uint8_t> image = SyntheticLevelImage(3, options);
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
