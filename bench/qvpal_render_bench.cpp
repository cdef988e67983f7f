// `qvpal render` run in-process on the largest act of each family of level formats (synthetic
// images of 16384 x 2048 pixels), next to its floor: LoadRom, reading the image, decoding that
// act's streams, and writing the PNG of its 320 x 224 start view. Prints the ratios after the
// table; `--view whole` is timed too, for the record (it has no floor).
//
//   qvpal_render_bench [benchmark options]
//   qvpal_render_bench --image FILE --labels DIR --entry K [--act N] [benchmark options]
//       the same on an image of your own (its label files in DIR), instead of the synthetic ones

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/render_floor.h"
#include "cli/commands.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Case
{
  std::string name;
  RenderFloor floor;
};

TempDir& Dir()
{
  static TempDir dir;
  return dir;
}

int Render(const Case& c, const char* view)
{
  const fs::path out = Dir() / "render.png";
  std::istringstream in;
  std::ostringstream text;
  std::ostringstream errors;
  return RunQvpal({"render", c.floor.rom.string(), "--entry", std::to_string(c.floor.entry),
                   "--act", std::to_string(c.floor.act), "--view", view, "--out", out.string(),
                   "--labels", c.floor.labels.string()},
                  Dir().Path(), in, text, errors);
}

void BM_RenderStart(benchmark::State& state, const Case* c)
{
  for (auto _ : state)
    if (Render(*c, "start") != 0)
      state.SkipWithError("qvpal render failed");
}

void BM_RenderWhole(benchmark::State& state, const Case* c)
{
  for (auto _ : state)
    if (Render(*c, "whole") != 0)
      state.SkipWithError("qvpal render failed");
}

void BM_Floor(benchmark::State& state, const Case* c)
{
  for (auto _ : state)
    if (!RunFloor(c->floor, Dir() / "floor.png"))
      state.SkipWithError("the floor failed");
}

std::vector<Case> SyntheticCases()
{
  struct Family
  {
    const char* name;
    int game;
    int entry;
  };
  const Family families[] = {
      {"sonic1", 1, 5}, {"sonic2", 3, 5}, {"prototype", 4, 5}, {"sonic3k", 6, 25}};
  std::vector<Case> cases;
  PaletteStore tables;
  InitTables(tables);
  for (const Family& family : families) {
    Case c;
    c.name = family.name;
    c.floor.rom = Dir() / (std::string(family.name) + ".bin");
    c.floor.labels = Dir().Path();
    c.floor.entry = family.entry;
    SyntheticLevelOptions options;
    options.Largest = true;
    const std::vector<std::uint8_t> bytes = SyntheticLevelImage(family.game, options);
    std::FILE* file = std::fopen(c.floor.rom.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const GameInfo& game = tables.Games[static_cast<std::size_t>(family.game)];
    WriteTextFile(Dir() / game.LabelFile, LabelFileText(game.EntryCount));
    cases.push_back(std::move(c));
  }
  return cases;
}

} // namespace

int main(int argc, char** argv)
{
  // --image, --labels, --entry and --act are this program's; the rest goes to the library.
  Case own;
  bool have_own = false;
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if ((arg == "--image" || arg == "--labels" || arg == "--entry" || arg == "--act") &&
        k + 1 < argc) {
      const std::string value = argv[++k];
      if (arg == "--image") {
        own.floor.rom = value;
        own.name = fs::path(value).filename().string();
        have_own = true;
      } else if (arg == "--labels") {
        own.floor.labels = value;
      } else if (arg == "--entry") {
        own.floor.entry = std::stoi(value);
      } else {
        own.floor.act = std::stoi(value);
      }
    } else {
      rest.push_back(argv[k]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  std::vector<Case> cases = have_own ? std::vector<Case>{own} : SyntheticCases();
  for (Case& c : cases) {
    PrepareFloor(c.floor);
    benchmark::RegisterBenchmark(("BM_RenderStart/" + c.name).c_str(), BM_RenderStart, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_Floor/" + c.name).c_str(), BM_Floor, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_RenderWhole/" + c.name).c_str(), BM_RenderWhole, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nqvpal render --view start / (LoadRom + read + decode + PNG of 320x224), real "
              "time (CPU time); target 1.5 or less:\n");
  for (const Case& c : cases)
    reporter.Ratio(c.name.c_str(), {"BM_RenderStart/" + c.name}, {"BM_Floor/" + c.name});
  benchmark::Shutdown();
  return 0;
}
