// What the sprites cost: the same views drawn with and without them, each pair in the same run,
// on the largest Sonic 1 act there is (16384 x 2048 pixels) with Sonic and 400 objects near the
// start's rows (about eight to a screen's width), or on an act of an image of your own.
//   BM_StartViewPlanes / BM_StartViewSprites    the 320 x 224 start view, its chunks built
//   BM_RegionPlanes / BM_RegionSprites          256 x 256 regions along the objects' rows
//   BM_WholePlanes / BM_WholeSprites            the whole act by bands, as `qvpal render
//                                               --view whole` composes it
//   BM_CountNoSprites / BM_CountSprites         exact usage of the whole act, a scene without
//                                               objects against one with them
//   BM_DecodeStreams / BM_LoadSprites           decoding the act's streams, and then reading
//                                               and placing its sprites
//
//   sprites_bench [benchmark options]
//   sprites_bench --image FILE --entry K [--act N] --labels DIR [benchmark options]

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/render_floor.h"
#include "level/act_sprites.h"
#include "level/level_picture.h"
#include "tests/support/level_images.h"
#include "tests/support/sprite_images.h"

namespace {

struct Measured
{
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> bare; // the same act with no object (synthetic only)
  PaletteStore store;
  EntryView act;
  std::shared_ptr<const LevelScene> scene;
  std::string name;
};

RenderFloor g_own;
bool g_own_image = false;

Measured& Act()
{
  static Measured measured = [] {
    Measured m;
    if (g_own_image) {
      m.act = LoadFloorAct(g_own, m.store);
      m.image = ReadFloorImage(g_own.rom);
      m.name = g_own.rom.filename().string() + ", " + m.act.Name;
    } else {
      SyntheticLevelOptions largest;
      largest.Largest = true;
      m.image = Sonic1SpriteImage(1, largest, 400);
      m.bare = Sonic1SpriteImage(1, largest, 0);
      m.store = SyntheticLevelStore(1, m.image.size());
      m.act = ViewsOfEntry(m.store, 5, nullptr).at(0);
      m.name = "synthetic Sonic 1, 16384 x 2048, Sonic and 407 objects";
    }
    SceneResult opened = OpenView(m.image, m.store, m.act);
    if (!opened.Scene) {
      std::fprintf(stderr, "%s\n", opened.Error.c_str());
      std::exit(1);
    }
    m.scene = std::move(opened.Scene);
    return m;
  }();
  return measured;
}

void StartView(benchmark::State& state, bool sprites)
{
  const LevelScene& scene = *Act().scene;
  std::vector<std::uint8_t> view(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  for (auto _ : state) {
    scene.ComposeView(scene.StartX(), scene.StartY(), START_VIEW_WIDTH, START_VIEW_HEIGHT,
                      {PlaneView::Both, sprites}, view, START_VIEW_WIDTH);
    benchmark::DoNotOptimize(view.data());
  }
}

void BM_StartViewPlanes(benchmark::State& state)
{
  StartView(state, false);
}

void BM_StartViewSprites(benchmark::State& state)
{
  StartView(state, true);
}

// Eight regions in a row through the start's rows, where the objects stand.
void Regions(benchmark::State& state, bool sprites)
{
  const LevelScene& scene = *Act().scene;
  std::vector<std::uint8_t> region(std::size_t{REGION_SIZE} * REGION_SIZE);
  const std::uint32_t row = scene.StartY() / REGION_SIZE;
  const std::uint32_t first = scene.StartX() / REGION_SIZE;
  for (auto _ : state) {
    for (std::uint32_t column = first; column < first + 8; ++column) {
      scene.ComposeView(column * REGION_SIZE, row * REGION_SIZE, REGION_SIZE, REGION_SIZE,
                        {PlaneView::Both, sprites}, region, REGION_SIZE);
      benchmark::DoNotOptimize(region.data());
    }
  }
}

void BM_RegionPlanes(benchmark::State& state)
{
  Regions(state, false);
}

void BM_RegionSprites(benchmark::State& state)
{
  Regions(state, true);
}

constexpr std::size_t BAND_PIXELS = 1u << 20;

void Whole(benchmark::State& state, bool sprites)
{
  const LevelScene& scene = *Act().scene;
  const std::uint32_t rows = static_cast<std::uint32_t>(BAND_PIXELS / scene.Width());
  std::vector<std::uint8_t> band(std::size_t{rows} * scene.Width());
  for (auto _ : state) {
    for (std::uint32_t top = 0; top < scene.Height(); top += rows) {
      scene.ComposeView(0, top, scene.Width(), rows, {PlaneView::Both, sprites}, band,
                        scene.Width());
      benchmark::DoNotOptimize(band.data());
    }
  }
}

void BM_WholePlanes(benchmark::State& state)
{
  Whole(state, false);
}

void BM_WholeSprites(benchmark::State& state)
{
  Whole(state, true);
}

void Count(benchmark::State& state, bool sprites)
{
  Measured& m = Act();
  if (!sprites && m.bare.empty()) {
    state.SkipWithError("an image of one's own has no twin without objects");
    return;
  }
  const std::vector<std::uint8_t>& image = sprites ? m.image : m.bare;
  for (auto _ : state) {
    state.PauseTiming();
    SceneResult opened = OpenView(image, m.store, m.act);
    state.ResumeTiming();
    benchmark::DoNotOptimize(opened.Scene->CountUsage().data());
  }
}

void BM_CountNoSprites(benchmark::State& state)
{
  Count(state, false);
}

void BM_CountSprites(benchmark::State& state)
{
  Count(state, true);
}

void BM_DecodeStreams(benchmark::State& state)
{
  Measured& m = Act();
  for (auto _ : state) {
    DecodeCache cache;
    LevelData data;
    benchmark::DoNotOptimize(LoadLevelData(m.image, m.store, m.act, cache, data));
  }
}

void BM_LoadSprites(benchmark::State& state)
{
  Measured& m = Act();
  for (auto _ : state) {
    DecodeCache cache;
    LevelData data;
    benchmark::DoNotOptimize(LoadLevelData(m.image, m.store, m.act, cache, data));
    ActSprites sprites = LoadActSprites(m.image, m.store, m.act, cache, data,
                                        {static_cast<std::int32_t>(m.scene->StartX()),
                                         static_cast<std::int32_t>(m.scene->StartY())});
    benchmark::DoNotOptimize(sprites.Pieces.data());
  }
}

BENCHMARK(BM_StartViewPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartViewSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholePlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountNoSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSprites)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
  const Measured& m = Act();
  std::size_t drawn = 0;
  for (const SceneObject& object : m.scene->Objects())
    drawn += object.Shown == ObjectShown::Drawn ? 1 : 0;
  std::printf("\n%s: %u x %u pixels, %zu objects drawn in %zu sprite pieces.\n", m.name.c_str(),
              m.scene->Width(), m.scene->Height(), drawn, m.scene->Sprites().size());
  std::printf("Sprites against the planes of the same view, real time (CPU time):\n");
  reporter.Ratio("start view with sprites / without", {"BM_StartViewSprites"},
                 {"BM_StartViewPlanes"});
  reporter.Ratio("8 regions with sprites / without", {"BM_RegionSprites"}, {"BM_RegionPlanes"});
  reporter.Ratio("whole act with sprites / without", {"BM_WholeSprites"}, {"BM_WholePlanes"});
  reporter.Ratio("usage with sprites / without", {"BM_CountSprites"}, {"BM_CountNoSprites"});
  reporter.Ratio("decode + sprites / decode", {"BM_LoadSprites"}, {"BM_DecodeStreams"});
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--image" && k + 1 < argc) {
      g_own.rom = argv[++k];
      g_own_image = true;
    } else if (arg == "--entry" && k + 1 < argc) {
      g_own.entry = std::stoi(argv[++k]);
    } else if (arg == "--act" && k + 1 < argc) {
      g_own.act = std::stoi(argv[++k]);
    } else if (arg == "--labels" && k + 1 < argc) {
      g_own.labels = argv[++k];
    } else {
      rest.push_back(argv[k]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  Act();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
