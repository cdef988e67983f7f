// LoadRom and SaveRom on a 4 MiB image shaped like Sonic & Knuckles (66 rows, sharing as in
// the real table), each next to a baseline that does only the raw system calls for the same
// bytes. Prints the ratios after the table.

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int GAME = 6;
constexpr std::size_t IMAGE_SIZE = 4u << 20;

struct Range
{
  std::uint64_t offset;
  std::size_t length;
};

// The files both sides work on, made once.
struct Setup
{
  Setup()
  {
    RomImage image = BuildGameImage(GAME, IMAGE_SIZE);
    image.WriteTo(rom);
    // The same image with a header whose checksum covers no word: a save then needs no
    // recount pass.
    image.PutBE32(0x1A4, 0x1FF).PutBE16(0x18E, 0);
    image.WriteTo(rom_without_recount);
    WriteTextFile(dir / "S3K.DAT", LabelFileText(GameShapeOf(GAME).rows.size()));

    for (const GameRow& row : GameShapeOf(GAME).rows)
      palettes.push_back({row.address, 32u * LinesOfCode(row.length_code)});

    InitTables(store);
    store.RomPath = rom.string();
    RecordingList list;
    if (LoadRom(store, {}, list, dir.Path()).status != LoadStatus::Loaded)
      throw std::runtime_error("the benchmark image does not load");
    // What a save of every color writes: the raw floor writes the same bytes.
    const std::vector<std::uint8_t> saved = ReadFileBytes(rom);
    for (const Range& range : palettes)
      written.emplace_back(saved.begin() + static_cast<std::ptrdiff_t>(range.offset),
                           saved.begin() +
                               static_cast<std::ptrdiff_t>(range.offset + range.length));
    checksum = {saved[0x18E], saved[0x18F]};

    store_without_recount.Games = store.Games;
    store_without_recount.RomPath = rom_without_recount.string();
    if (LoadRom(store_without_recount, {}, list, dir.Path()).status != LoadStatus::Loaded)
      throw std::runtime_error("the benchmark image does not load");
  }

  TempDir dir;
  std::filesystem::path rom = dir / "S&K.BIN";
  std::filesystem::path rom_without_recount = dir / "S&K-NO-SUM.BIN";
  std::vector<Range> palettes;
  std::vector<std::vector<std::uint8_t>> written;
  std::array<std::uint8_t, 2> checksum{};
  PaletteStore store;
  PaletteStore store_without_recount;
};

Setup& Shared()
{
  static Setup setup;
  return setup;
}

int OpenOrThrow(const std::filesystem::path& path, int flags)
{
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot open " + path.string());
  return fd;
}

void ReadRange(int fd, std::uint64_t offset, std::size_t length, std::uint8_t* out)
{
  benchmark::DoNotOptimize(::pread(fd, out, length, static_cast<off_t>(offset)));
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

// The reads a load cannot do without: the label file, the header name that identifies the
// game, the pointer table, and every row's palette block, by positioned reads.
void BM_RawLoadReads(benchmark::State& state)
{
  Setup& setup = Shared();
  std::vector<std::uint8_t> buffer(64 * 1024);
  const GameShape& shape = GameShapeOf(GAME);
  for (auto _ : state) {
    const int labels = OpenOrThrow(setup.dir / "S3K.DAT", O_RDONLY);
    benchmark::DoNotOptimize(::read(labels, buffer.data(), buffer.size()));
    ::close(labels);
    const int fd = OpenOrThrow(setup.rom, O_RDONLY);
    ReadRange(fd, 0x120, 96, buffer.data());
    ReadRange(fd, shape.table_offset, 8 * shape.rows.size(), buffer.data());
    for (const Range& range : setup.palettes)
      ReadRange(fd, range.offset, range.length, buffer.data());
    ::close(fd);
  }
}

// The same bytes with the palette blocks fetched by one read of the run they lie in.
void BM_RawLoadReadsOneBlock(benchmark::State& state)
{
  Setup& setup = Shared();
  std::vector<std::uint8_t> buffer(64 * 1024);
  const GameShape& shape = GameShapeOf(GAME);
  std::uint64_t first = UINT64_MAX;
  std::uint64_t end = 0;
  for (const Range& range : setup.palettes) {
    first = std::min(first, range.offset);
    end = std::max(end, range.offset + range.length);
  }
  for (auto _ : state) {
    const int labels = OpenOrThrow(setup.dir / "S3K.DAT", O_RDONLY);
    benchmark::DoNotOptimize(::read(labels, buffer.data(), buffer.size()));
    ::close(labels);
    const int fd = OpenOrThrow(setup.rom, O_RDONLY);
    ReadRange(fd, 0x120, 96, buffer.data());
    ReadRange(fd, shape.table_offset, 8 * shape.rows.size(), buffer.data());
    ReadRange(fd, first, static_cast<std::size_t>(end - first), buffer.data());
    ::close(fd);
  }
}

// Changes every color of every palette (blue one level up or down), so that a save writes
// every word, as after pasting into every palette: the most a save ever writes.
void ChangeEveryColor(PaletteStore& store)
{
  for (std::size_t k = 1; k <= GameShapeOf(GAME).rows.size(); ++k) {
    for (std::size_t line = 1; line <= MAX_LINE; ++line) {
      for (PaletteColor& cell : store.Slots[k][line])
        cell.Blue = static_cast<std::uint8_t>(cell.Blue ^ 1);
    }
  }
}

void BM_SaveRom(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    ChangeEveryColor(setup.store);
    if (!SaveRom(setup.store).ok)
      state.SkipWithError("save failed");
  }
}

void BM_SaveRomWithoutRecount(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    ChangeEveryColor(setup.store_without_recount);
    if (!SaveRom(setup.store_without_recount).ok)
      state.SkipWithError("save failed");
  }
}

// The writes a save cannot do without: every row's bytes and the checksum word, then fsync.
void BM_RawWriteFsync(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    const int fd = OpenOrThrow(setup.rom, O_RDWR);
    for (std::size_t i = 0; i < setup.palettes.size(); ++i)
      benchmark::DoNotOptimize(::pwrite(fd, setup.written[i].data(), setup.written[i].size(),
                                        static_cast<off_t>(setup.palettes[i].offset)));
    benchmark::DoNotOptimize(::pwrite(fd, setup.checksum.data(), 2, 0x18E));
    ::fsync(fd);
    ::close(fd);
  }
}

// The journal a save writes first: a file of the same length (the identity and every word's
// offset, old and new bytes), written whole and synced.
void BM_RawJournalWriteFsync(benchmark::State& state)
{
  Setup& setup = Shared();
  std::size_t words = 1; // the checksum word
  for (const Range& range : setup.palettes)
    words += range.length / 2;
  // Header, path, length, name and serial fields, then 12 bytes a word: an upper bound (words
  // that rows share are journalled once).
  const std::vector<std::uint8_t> journal(
      16 + 4 + setup.rom.string().size() + 8 + 2 + 96 + 2 + 14 + 4 + 12 * words + 4, 0x5A);
  const std::filesystem::path path = setup.dir / "raw.qvp-journal";
  for (auto _ : state) {
    const int fd = OpenOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
    benchmark::DoNotOptimize(::write(fd, journal.data(), journal.size()));
    ::fsync(fd);
    ::close(fd);
  }
}

// What keeping the checksum valid costs at least: one sequential read of the image.
void BM_RawSequentialRead(benchmark::State& state)
{
  Setup& setup = Shared();
  std::vector<std::uint8_t> buffer(256 * 1024);
  for (auto _ : state) {
    const int fd = OpenOrThrow(setup.rom, O_RDONLY);
    for (std::uint64_t offset = 0; offset < IMAGE_SIZE; offset += buffer.size())
      ReadRange(fd, offset, buffer.size(), buffer.data());
    ::close(fd);
  }
}

BENCHMARK(BM_LoadRom)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawLoadReads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawLoadReadsOneBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveRom)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveRomWithoutRecount)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawWriteFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawJournalWriteFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawSequentialRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
  // fsync makes the real times of the saves vary a lot from run to run on a shared disk;
  // the CPU times show what the code itself adds.
  std::printf("\nRatios, real time (CPU time):\n");
  reporter.Ratio("LoadRom / raw reads", {"BM_LoadRom"}, {"BM_RawLoadReads"});
  reporter.Ratio("LoadRom / raw reads, palettes in one read", {"BM_LoadRom"},
                 {"BM_RawLoadReadsOneBlock"});
  // A load also sums the image once, to know whether its checksum is to be kept.
  reporter.Ratio("LoadRom / raw reads + one sequential read", {"BM_LoadRom"},
                 {"BM_RawLoadReads", "BM_RawSequentialRead"});
  reporter.Ratio("SaveRom / raw writes + fsync", {"BM_SaveRom"}, {"BM_RawWriteFsync"});
  reporter.Ratio("SaveRom without recount / raw writes + fsync", {"BM_SaveRomWithoutRecount"},
                 {"BM_RawWriteFsync"});
  reporter.Ratio("SaveRom / raw writes + fsync + one sequential read", {"BM_SaveRom"},
                 {"BM_RawWriteFsync", "BM_RawSequentialRead"});
  // The floor of a save that holds the lock and writes its journal first: two raw write +
  // fsync pairs (the journal, the image) and the read of the image for the checksum.
  reporter.Ratio("SaveRom / journal and image write + fsync, one read", {"BM_SaveRom"},
                 {"BM_RawJournalWriteFsync", "BM_RawWriteFsync", "BM_RawSequentialRead"});
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
