// `qvpal export --all --format gpl` on a 4 MiB image shaped like Sonic & Knuckles (66
// palettes), run in-process, next to its floor: LoadRom plus raw writes of the same 66 files
// with the same bytes; once into an empty folder and once over the files already there.
// Prints the ratios after the table.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "cli/commands.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int GAME = 6;
constexpr std::size_t IMAGE_SIZE = 4u << 20;

struct OutputFile
{
  fs::path path;
  std::string bytes;
};

struct Setup
{
  Setup()
  {
    BuildGameImage(GAME, IMAGE_SIZE).WriteTo(rom);
    WriteTextFile(dir / "S3K.DAT", LabelFileText(GameShapeOf(GAME).rows.size()));
    args = {"export", rom.string(), "--all",    "--format",         "gpl",
            "--out",  out.string(), "--labels", dir.Path().string()};
    if (Export() != 0)
      throw std::runtime_error("qvpal export failed");
    // The floor writes exactly the files qvpal wrote, with the same bytes.
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
      const std::vector<std::uint8_t> bytes = ReadFileBytes(entry.path());
      files.push_back({entry.path(), std::string(bytes.begin(), bytes.end())});
    }
    if (files.size() != GameShapeOf(GAME).rows.size())
      throw std::runtime_error("qvpal wrote the wrong number of files");
    // The 4 MiB image and the first files on their way to the disk would slow whichever
    // benchmark runs first.
    ::sync();
  }

  int Export()
  {
    std::istringstream in;
    std::ostringstream text;
    std::ostringstream errors;
    return RunQvpal(args, dir.Path(), in, text, errors);
  }

  TempDir dir;
  fs::path rom = dir / "S&K.BIN";
  fs::path out = dir / "palettes";
  std::vector<std::string> args;
  std::vector<OutputFile> files;
};

Setup& Shared()
{
  static Setup setup;
  return setup;
}

// Into an empty folder, as on a first export: the folder is removed, untimed, before each run.
void BM_QvpalExportAllGpl(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(setup.out);
    state.ResumeTiming();
    if (setup.Export() != 0)
      state.SkipWithError("qvpal export failed");
  }
}

// Over the files of the run before, as when a folder under version control is refreshed.
// Rewriting a file costs the file system more than writing a new one (the old blocks are
// freed, and closing starts the write-back), on both sides alike.
void BM_QvpalExportAllGplOverwrite(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    if (setup.Export() != 0)
      state.SkipWithError("qvpal export failed");
  }
}

// What the command cannot do without: load the image, then create and fill each file.
void LoadRomAndRawWrites(benchmark::State& state, bool fresh)
{
  Setup& setup = Shared();
  PaletteStore store;
  InitTables(store);
  store.RomPath = setup.rom.string();
  RecordingList list;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      fs::remove_all(setup.out);
      state.ResumeTiming();
    }
    LoadResult result = LoadRom(store, {}, list, setup.dir.Path());
    benchmark::DoNotOptimize(result);
    if (fresh)
      ::mkdir(setup.out.c_str(), 0755);
    for (const OutputFile& file : setup.files) {
      const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        state.SkipWithError("cannot write an output file");
        return;
      }
      benchmark::DoNotOptimize(::write(fd, file.bytes.data(), file.bytes.size()));
      ::close(fd);
    }
  }
}

void BM_LoadRomAndRawWrites(benchmark::State& state)
{
  LoadRomAndRawWrites(state, true);
}

void BM_LoadRomAndRawWritesOverwrite(benchmark::State& state)
{
  LoadRomAndRawWrites(state, false);
}

BENCHMARK(BM_QvpalExportAllGpl)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadRomAndRawWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QvpalExportAllGplOverwrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadRomAndRawWritesOverwrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
  // Closing a rewritten file makes the system start writing it back, so the real times vary
  // with the disk's load; the CPU times show what the code itself adds.
  std::printf("\nqvpal export --all --format gpl / (LoadRom + raw writes), real time (CPU "
              "time); target 1.5 or less:\n");
  reporter.Ratio("into an empty folder", {"BM_QvpalExportAllGpl"}, {"BM_LoadRomAndRawWrites"});
  reporter.Ratio("over the files of the run before", {"BM_QvpalExportAllGplOverwrite"},
                 {"BM_LoadRomAndRawWritesOverwrite"});
}

} // namespace

int main(int argc, char** argv)
{
  // Both sides share one disk with everything else on the machine: by default take the
  // median of several runs, the two benchmarks' runs interleaved, so that a busy moment
  // does not fall on one side only. Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  argc = count;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
