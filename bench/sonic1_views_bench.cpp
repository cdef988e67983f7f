// Drawing each new kind of Sonic 1 view, next to LoadRom of the same image measured in the
// same run: a screen built from the game's plane maps (SEGA, title, level select, the special
// stage's background), a sheet of sprite frames (the maze's blocks, the results, the continue
// screen), an act with water, the ending, and a plain act for comparison. "Draw" is what the
// level preview and `qvpal render --view start` do to show one: open the view from the image
// (decoding its streams) and compose its 320 x 224 start view.
//
//   sonic1_views_bench [benchmark options]
//       on a synthetic Sonic 1 image
//   sonic1_views_bench --image FILE --labels DIR [benchmark options]
//       on an image of your own (its label files in DIR): a real Sonic 1 of either release

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "level/level_games.h"
#include "level/level_picture.h"
#include "rom/palette_loader.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Kind
{
  const char* name;
  std::uint8_t entry;
  std::size_t view; // into the entry's views
};

constexpr Kind KINDS[] = {
    {"screen: SEGA", 1, 0},
    {"screen: title", 2, 0},
    {"screen: level select", 3, 0},
    {"screen: special stage (birds)", 11, 1},
    {"sheet: special stage blocks", 11, 0},
    {"sheet: special stage results", 18, 0},
    {"sheet: continue screen", 19, 0},
    {"act with water: Labyrinth 1", 12, 0},
    {"act with water: Scrap Brain 3", 14, 0},
    {"act: ending 1", 20, 0},
    {"act: Green Hill 1 (no water)", 5, 0},
};

struct Setup
{
  fs::path rom;
  fs::path labels;
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
  std::vector<EntryView> views; // one for each kind
};

Setup& Shared()
{
  static Setup setup;
  return setup;
}

TempDir& Dir()
{
  static TempDir dir;
  return dir;
}

void BM_LoadRom(benchmark::State& state)
{
  const Setup& setup = Shared();
  PaletteStore store;
  InitTables(store);
  store.RomPath = setup.rom.string();
  RecordingList list;
  for (auto _ : state) {
    LoadResult result = LoadRom(store, {}, list, setup.labels);
    benchmark::DoNotOptimize(result);
  }
}

void BM_Draw(benchmark::State& state, std::size_t kind)
{
  const Setup& setup = Shared();
  const EntryView& view = setup.views[kind];
  std::vector<std::uint8_t> pixels(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  for (auto _ : state) {
    SceneResult opened = OpenView(setup.bytes, setup.store, view);
    if (!opened.Scene) {
      state.SkipWithError(opened.Error.c_str());
      break;
    }
    opened.Scene->ComposeView(opened.Scene->StartX(), opened.Scene->StartY(), START_VIEW_WIDTH,
                              START_VIEW_HEIGHT, {}, pixels, START_VIEW_WIDTH);
    benchmark::DoNotOptimize(pixels.data());
  }
}

} // namespace

int main(int argc, char** argv)
{
  Setup& setup = Shared();
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if ((arg == "--image" || arg == "--labels") && k + 1 < argc)
      (arg == "--image" ? setup.rom : setup.labels) = argv[++k];
    else
      rest.push_back(argv[k]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  if (setup.rom.empty()) {
    setup.rom = Dir() / "SONIC1.BIN";
    setup.labels = Dir().Path();
    const std::vector<std::uint8_t> bytes = SyntheticLevelImage(1);
    std::FILE* file = std::fopen(setup.rom.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    PaletteStore tables;
    InitTables(tables);
    WriteTextFile(Dir() / tables.Games[1].LabelFile, LabelFileText(tables.Games[1].EntryCount));
  }
  InitTables(setup.store);
  setup.store.RomPath = setup.rom.string();
  RecordingList list;
  if (LoadRom(setup.store, {}, list, setup.labels).status != LoadStatus::Loaded) {
    std::fprintf(stderr, "%s does not load\n", setup.rom.string().c_str());
    return 1;
  }
  if (FamilyOfGame(setup.store.GameType) != LevelFamily::Sonic1) {
    std::fprintf(stderr, "%s is no Sonic 1 image\n", setup.rom.string().c_str());
    return 1;
  }
  setup.bytes = ReadFileBytes(setup.rom);
  benchmark::RegisterBenchmark("BM_LoadRom", BM_LoadRom)->Unit(benchmark::kMicrosecond);
  for (std::size_t k = 0; k < std::size(KINDS); ++k) {
    setup.views.push_back(ViewsOfEntry(setup.store, KINDS[k].entry, nullptr).at(KINDS[k].view));
    benchmark::RegisterBenchmark((std::string("BM_Draw/") + KINDS[k].name).c_str(), BM_Draw, k)
        ->Unit(benchmark::kMicrosecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nDraw (open + 320x224 start view) / LoadRom of the same image, real time (CPU "
              "time):\n");
  for (const Kind& kind : KINDS)
    reporter.Ratio(kind.name, {std::string("BM_Draw/") + kind.name}, {"BM_LoadRom"});
  benchmark::Shutdown();
  return 0;
}
