// Load, edit and save random images and check after each save that no byte outside the
// palette ranges changed, every palette byte holds what the cells say, the checksum stays
// valid where it was, and a second save changes nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "tests/support/game_images.h"
#include "tests/support/invariants.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

// Raw mt19937 outputs are fixed by the standard, unlike the distributions, so the cases are
// the same with every standard library.
class Random
{
public:
  explicit Random(std::uint32_t seed) : m_engine(seed) {}
  // A whole number in [0, bound).
  std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : m_engine() % bound; }
  bool Chance(std::size_t percent) { return Below(100) < percent; }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(m_engine()); }

private:
  std::mt19937 m_engine;
};

constexpr std::uint8_t VALID_CODES[] = {7, 15, 23, 31};

// The address of one pointer-table row, drawn so that images get shared addresses (from a
// small pool), ranges overlapping from different addresses, rows past or across the end of
// the image, rows over the header (checksum word, ROM end address), and byte 0 >= 0x80.
std::uint32_t RandomAddress(Random& random, const std::vector<std::uint32_t>& pool,
                            std::size_t size)
{
  const std::size_t pick = random.Below(100);
  const std::uint32_t shared = pool[random.Below(pool.size())];
  if (pick < 50)
    return shared;
  if (pick < 65)
    return shared + static_cast<std::uint32_t>(random.Below(4 * 32)); // overlaps, maybe odd
  if (pick < 75)
    return static_cast<std::uint32_t>(size > 128 ? size - random.Below(128) : 0);
  if (pick < 82)
    return static_cast<std::uint32_t>(size + random.Below(0x1000));
  if (pick < 88)
    return static_cast<std::uint32_t>(0x160 + random.Below(0xA0)); // over the header
  if (pick < 94)
    return 0x80000000u | static_cast<std::uint32_t>(random.Below(0x10000));
  return static_cast<std::uint32_t>(random.Below(size + 1));
}

struct Case
{
  RomImage image{0};
  int game = 1;
};

Case RandomCase(Random& random)
{
  Case c;
  c.game = random.Chance(12) ? 5 + static_cast<int>(random.Below(2))
                             : 1 + static_cast<int>(random.Below(4));
  const GameShape& shape = GameShapeOf(c.game);
  const std::size_t table_end = shape.table_offset + 8 * shape.rows.size();
  std::size_t size = 0;
  if (random.Chance(20)) {
    // Shorter than the table: some rows or all of them cannot be read, some images not even
    // their header.
    size = random.Chance(30) ? random.Below(0x200) : random.Below(table_end);
  } else {
    size = table_end + random.Below(0x1000);
  }
  c.image = RomImage(size);
  for (std::uint8_t& byte : c.image.Bytes())
    byte = random.Byte();

  std::vector<std::uint32_t> pool;
  for (int i = 0; i < 6; ++i)
    pool.push_back(static_cast<std::uint32_t>(table_end + random.Below(0x800)));
  for (std::size_t k = 0; k < shape.rows.size(); ++k) {
    const std::uint8_t code =
        random.Chance(85) ? VALID_CODES[random.Below(4)] : random.Byte(); // mostly valid
    c.image.PutTableRow(shape.table_offset + 8 * k, RandomAddress(random, pool, size), code,
                        shape.destination);
  }

  if (random.Chance(60))
    c.image.SetHeader(shape.title_half, shape.serial); // identified by its header
  if (random.Chance(60)) {
    c.image.PutBE32(0x1A4, static_cast<std::uint32_t>(size - 1));
    c.image.UpdateChecksum(); // a valid checksum, which saving must keep valid
  }
  return c;
}

// Random edits of single cells through the selection, as the swatches make them; now and
// then a cell that the selection does not name (the step is skipped) and a level above 7.
void RandomEdits(Random& random, PaletteStore& store, std::size_t entries)
{
  const std::size_t edits = random.Below(24);
  for (std::size_t i = 0; i < edits && entries > 0; ++i) {
    store.SelectedEntry = static_cast<std::uint8_t>(1 + random.Below(entries));
    const int line = static_cast<int>(random.Below(6));
    const int color = static_cast<int>(random.Below(18)) - 1;
    if (PaletteColor* cell = SelectedCell(store, line, color)) {
      const std::size_t top = random.Chance(5) ? 10 : 8;
      *cell = {static_cast<std::uint8_t>(random.Below(top)),
               static_cast<std::uint8_t>(random.Below(top)),
               static_cast<std::uint8_t>(random.Below(top))};
    }
  }
}

// Every save ends with fsync, which costs milliseconds on a disk and nothing on a memory file
// system; the cases run on one where the system has it, to stay quick.
std::unique_ptr<TempDir> CaseDir()
{
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec))
    return std::make_unique<TempDir>("/dev/shm");
  return std::make_unique<TempDir>();
}

TEST(SavePropertyTest, RandomImagesKeepEveryByteOutsideThePalettes)
{
  const std::unique_ptr<TempDir> case_dir = CaseDir();
  const TempDir& dir = *case_dir;
  for (int game = 1; game <= 6; ++game) {
    const GameShape& shape = GameShapeOf(game);
    PaletteStore labels;
    InitTables(labels);
    WriteTextFile(dir / labels.Games[static_cast<std::size_t>(game)].LabelFile,
                  LabelFileText(shape.rows.size()));
  }

  // One store for all cases, as in a session that loads image after image: rows of an earlier,
  // larger table stay behind and must not leak into a later load or save.
  PaletteStore store;
  InitTables(store);
  store.RomPath = (dir / "ROM.BIN").string();
  Random random(20240611);
  constexpr int CASES = 300;
  for (int n = 0; n < CASES; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const Case c = RandomCase(random);
    c.image.WriteTo(store.RomPath);
    const std::string reply = std::to_string(c.game);
    const GamePrompt prompt = [&](std::string_view, std::string_view, std::string_view) {
      return reply;
    };
    RecordingList list;
    ASSERT_EQ(LoadRom(store, prompt, list, dir.Path()).status, LoadStatus::Loaded);
    ASSERT_EQ(store.GameType, c.game);
    if (auto fault = CheckLoadedStore(store, c.image.Bytes()))
      FAIL() << "load: " << *fault;
    RandomEdits(random, store, GameShapeOf(c.game).rows.size());
    // The whole-file check and the fuzzers' check of the writes alone, in turn, so that each
    // holds the other to account.
    const auto fault =
        n % 2 == 0 ? SaveAndCheck(store) : SaveAndCheckWrites(store, c.image.Bytes());
    if (fault)
      FAIL() << "save: " << *fault;
  }
}

} // namespace
