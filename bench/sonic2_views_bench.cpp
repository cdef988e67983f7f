// Drawing Sonic 2's new kinds of views, each as a ratio to LoadRom of the same image measured
// in the same run:
//   BM_LoadRom           loading the image's palettes (the floor)
//   BM_Screen            opening the title screen (art, maps, its code's palettes) and drawing
//                        its 320 x 224
//   BM_TileSheet         opening the special stage (its background and the half-pipe's art as
//                        a sheet) and drawing the whole picture
//   BM_ActWithWater      opening Chemical Plant act 2 under water (two bands) and drawing its
//                        start view, with the colors of both bands
//
//   sonic2_views_bench [--image FILE] [benchmark options]
// With --image, a Sonic 2 image of your own (any release) instead of the synthetic one.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "level/level_picture.h"
#include "rom/palette_loader.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/sonic2_images.h"
#include "tests/support/temp_dir.h"

namespace {

std::string g_image_path; // --image

struct Setup
{
  Setup()
  {
    if (g_image_path.empty()) {
      RomImage image(0);
      image.Bytes() = SyntheticSonic2Image(3);
      image.WriteTo(rom);
    } else {
      std::filesystem::copy_file(g_image_path, rom);
    }
    WriteTextFile(dir / "S2.DAT", LabelFileText(40));
    bytes = ReadFileBytes(rom);
    InitTables(store);
    store.RomPath = rom.string();
    RecordingList list;
    if (LoadRom(store, {}, list, dir.Path()).status != LoadStatus::Loaded || store.GameType != 3)
      throw std::runtime_error("the image does not load as Sonic 2");
    for (const auto& [entry, name] :
         {std::pair{std::uint8_t{2}, "Title screen"},
          std::pair{std::uint8_t{25}, "Special Stage 1"}, std::pair{std::uint8_t{23}, ""}}) {
      const std::vector<EntryView> found = ViewsOfEntry(store, entry, nullptr);
      if (found.empty())
        throw std::runtime_error("entry " + std::to_string(entry) + " paints nothing");
      views.push_back(found.front());
      (void)name;
    }
  }

  TempDir dir;
  std::filesystem::path rom = dir / "S2.BIN";
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
  std::vector<EntryView> views; // title, special stage 1, CPZ2 under water
};

Setup& Shared()
{
  static Setup setup;
  return setup;
}

void BM_LoadRom(benchmark::State& state)
{
  Setup& setup = Shared();
  PaletteStore store;
  InitTables(store);
  store.RomPath = setup.rom.string();
  RecordingList list;
  for (auto _ : state) {
    LoadResult result = LoadRom(store, {}, list, setup.dir.Path());
    benchmark::DoNotOptimize(result);
  }
}

// Opens a view and draws `width` x `height` from its start view, in its colors.
void OpenAndDraw(benchmark::State& state, const EntryView& view, bool whole)
{
  Setup& setup = Shared();
  std::vector<std::uint8_t> values;
  std::vector<std::uint32_t> argb;
  for (auto _ : state) {
    SceneResult opened = OpenView(setup.bytes, setup.store, view);
    if (!opened.Scene) {
      state.SkipWithError(opened.Error.c_str());
      return;
    }
    const LevelScene& scene = *opened.Scene;
    const std::uint32_t x = whole ? 0 : scene.StartX();
    const std::uint32_t y = whole ? 0 : scene.StartY();
    const std::uint32_t width = whole ? scene.Width() : START_VIEW_WIDTH;
    const std::uint32_t height = whole ? scene.Height() : START_VIEW_HEIGHT;
    values.assign(std::size_t{width} * height, 0);
    argb.assign(values.size(), 0);
    scene.ComposeView(x, y, width, height, {}, values, width);
    const std::vector<BandColors> colors = ColorsOfScene(setup.store, scene);
    Recolor(values, width, y, width, height, colors, argb.data(), width);
    benchmark::DoNotOptimize(argb.data());
  }
}

void BM_Screen(benchmark::State& state)
{
  OpenAndDraw(state, Shared().views[0], false);
}

void BM_TileSheet(benchmark::State& state)
{
  OpenAndDraw(state, Shared().views[1], true);
}

void BM_ActWithWater(benchmark::State& state)
{
  OpenAndDraw(state, Shared().views[2], false);
}

BENCHMARK(BM_LoadRom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileSheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActWithWater)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  std::vector<char*> rest;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--image") == 0 && k + 1 < argc) {
      g_image_path = argv[++k];
      continue;
    }
    rest.push_back(argv[k]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  try {
    Shared();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sonic2_views_bench: %s\n", error.what());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("Ratios to LoadRom of the same image, real time (CPU time):\n");
  reporter.Ratio("screen (title, open + 320x224) / LoadRom", {"BM_Screen"}, {"BM_LoadRom"});
  reporter.Ratio("tile sheet (special stage, open + whole) / LoadRom", {"BM_TileSheet"},
                 {"BM_LoadRom"});
  reporter.Ratio("act with water (CPZ2, open + 320x224) / LoadRom", {"BM_ActWithWater"},
                 {"BM_LoadRom"});
  benchmark::Shutdown();
  return 0;
}
