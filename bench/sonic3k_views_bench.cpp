// Drawing the new kinds of Sonic 3 & Knuckles views, each next to LoadRom of the same image
// measured in the same run: opening the view and drawing its 320 x 224 start view, for
//   BM_WaterAct       an act with water (Angel Island 2: two color bands, the line on screen)
//   BM_Background     an act whose background the zone places (Marble Garden 1: a strip of the
//                     layout repeated, at a quarter of the camera; Sandopolis 1 without Sonic 3)
//   BM_LevelSelect    the level select, built as the cartridge builds it
//   BM_LoadRom        the floor: LoadRom of the image (its palette table and label file)
//
//   sonic3k_views_bench [benchmark options]          synthetic Sonic 3 and lock-on images
//   sonic3k_views_bench --image FILE --labels DIR [--image FILE ...] [benchmark options]
//       images of your own (their label files in DIR) instead

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/render_floor.h"
#include "tests/support/game_images.h"
#include "tests/support/sonic3k_images.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Case
{
  std::string name;
  fs::path rom;
  fs::path labels;
  std::vector<std::uint8_t> image;
  PaletteStore store;
  EntryView water, background, level_select;
  bool has_water = false;
};

TempDir& Dir()
{
  static TempDir dir;
  return dir;
}

PaletteStore Load(const Case& c)
{
  PaletteStore store;
  InitTables(store);
  store.RomPath = c.rom.string();
  RecordingList list;
  if (LoadRom(store, {}, list, c.labels).status != LoadStatus::Loaded)
    throw std::runtime_error(c.rom.string() + " does not load");
  return store;
}

EntryView Named(const PaletteStore& store, std::uint8_t entry, const std::string& name)
{
  for (const EntryView& view : ViewsOfEntry(store, entry, nullptr))
    if (view.Name == name)
      return view;
  throw std::runtime_error("entry " + std::to_string(entry) + " paints no " + name);
}

void Prepare(Case& c)
{
  c.image = ReadFloorImage(c.rom);
  c.store = Load(c);
  const bool alone = c.store.GameType == 6 && c.image.size() <= 0x200000;
  c.has_water = !alone;
  if (c.has_water)
    c.water = Named(c.store, 12, "Angel Island Zone act 2");
  c.background = alone ? Named(c.store, 27, "Sandopolis Zone act 1")
                       : Named(c.store, 15, "Marble Garden Zone act 1");
  c.level_select = Named(c.store, 5, "Level select");
}

void BM_LoadRom(benchmark::State& state, const Case* c)
{
  for (auto _ : state) {
    PaletteStore store = Load(*c);
    benchmark::DoNotOptimize(store.GameType);
  }
}

void OpenAndDraw(benchmark::State& state, const Case& c, const EntryView& view)
{
  std::vector<std::uint8_t> pixels(std::size_t{START_VIEW_WIDTH} * START_VIEW_HEIGHT);
  for (auto _ : state) {
    const SceneResult opened = OpenView(c.image, c.store, view);
    if (!opened.Scene) {
      state.SkipWithError(opened.Error.c_str());
      return;
    }
    opened.Scene->ComposeView(opened.Scene->StartX(), opened.Scene->StartY(), START_VIEW_WIDTH,
                              START_VIEW_HEIGHT, {}, pixels, START_VIEW_WIDTH);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_WaterAct(benchmark::State& state, const Case* c)
{
  OpenAndDraw(state, *c, c->water);
}

void BM_Background(benchmark::State& state, const Case* c)
{
  OpenAndDraw(state, *c, c->background);
}

void BM_LevelSelect(benchmark::State& state, const Case* c)
{
  OpenAndDraw(state, *c, c->level_select);
}

std::vector<Case> SyntheticCases()
{
  std::vector<Case> cases;
  const struct
  {
    const char* name;
    int game;
    bool lock_on;
    const char* labels;
    std::size_t entries;
  } IMAGES[] = {{"sonic3", 5, false, "S3.DAT", 60}, {"lock-on", 6, true, "S3K.DAT", 66}};
  for (const auto& image : IMAGES) {
    Case c;
    c.name = image.name;
    c.rom = Dir() / (std::string(image.name) + ".bin");
    c.labels = Dir().Path();
    RomImage rom(0);
    rom.Bytes() = Sonic3KImage(image.game, image.lock_on);
    rom.WriteTo(c.rom);
    WriteTextFile(Dir() / image.labels, LabelFileText(image.entries));
    cases.push_back(std::move(c));
  }
  return cases;
}

} // namespace

int main(int argc, char** argv)
{
  // --image and --labels are this program's; the rest goes to the library.
  std::vector<Case> cases;
  fs::path labels;
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if ((arg == "--image" || arg == "--labels") && k + 1 < argc) {
      const std::string value = argv[++k];
      if (arg == "--labels") {
        labels = value;
      } else {
        Case c;
        c.rom = value;
        c.name = fs::path(value).filename().string();
        cases.push_back(std::move(c));
      }
    } else {
      rest.push_back(argv[k]);
    }
  }
  for (Case& c : cases)
    c.labels = labels;
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  if (cases.empty())
    cases = SyntheticCases();
  for (Case& c : cases) {
    Prepare(c);
    benchmark::RegisterBenchmark(("BM_LoadRom/" + c.name).c_str(), BM_LoadRom, &c)
        ->Unit(benchmark::kMicrosecond);
    if (c.has_water)
      benchmark::RegisterBenchmark(("BM_WaterAct/" + c.name).c_str(), BM_WaterAct, &c)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Background/" + c.name).c_str(), BM_Background, &c)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_LevelSelect/" + c.name).c_str(), BM_LevelSelect, &c)
        ->Unit(benchmark::kMicrosecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOpening a view and drawing its start view / LoadRom of the same image, real time "
              "(CPU time):\n");
  for (const Case& c : cases) {
    const std::string floor = "BM_LoadRom/" + c.name;
    if (c.has_water)
      reporter.Ratio((c.name + ": an act with water").c_str(), {"BM_WaterAct/" + c.name}, {floor});
    reporter.Ratio((c.name + ": a background placed").c_str(), {"BM_Background/" + c.name},
                   {floor});
    reporter.Ratio((c.name + ": the level select").c_str(), {"BM_LevelSelect/" + c.name}, {floor});
  }
  benchmark::Shutdown();
  return 0;
}
