#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t StoredChecksum(const Bytes& bytes)
{
  return static_cast<std::uint16_t>(bytes[0x18E] << 8 | bytes[0x18F]);
}

// The 16-bit sum of the big-endian words from 0x200 through `last` (clipped to the file).
std::uint16_t Recount(const Bytes& bytes, std::size_t last)
{
  std::uint16_t sum = 0;
  for (std::size_t i = 0x200; i + 1 <= last && i + 1 < bytes.size(); i += 2)
    sum = static_cast<std::uint16_t>(sum + (bytes[i] << 8 | bytes[i + 1]));
  return sum;
}

class SaveRomTest : public testing::Test
{
protected:
  SaveRomTest() { InitTables(store); }

  std::filesystem::path RomFilePath() const { return m_dir / "ROM.BIN"; }

  // Writes the image and loads it.
  void Load(const RomImage& image)
  {
    image.WriteTo(RomFilePath());
    store.RomPath = RomFilePath().string();
    RecordingList list;
    const GamePrompt no_prompt;
    ASSERT_EQ(LoadRom(store, no_prompt, list, m_dir.Path()).status, LoadStatus::Loaded);
  }

  Bytes FileBytes() const { return ReadFileBytes(RomFilePath()); }

  PaletteStore store;
  TempDir m_dir;
};

// Loading and saving without an edit clears exactly the carry-nothing bits of every palette
// word, leaves every other byte but the checksum alone, keeps the checksum a true sum, and a
// second save writes the same bytes.
TEST_F(SaveRomTest, SaveAfterLoadClearsOnlyCarryNothingBits)
{
  for (int game = 1; game <= 6; ++game) {
    SCOPED_TRACE(game);
    const RomImage image = BuildGameImage(game);
    Load(image);
    const Bytes before = image.Bytes();
    const SaveResult result = SaveRom(store);
    ASSERT_TRUE(result.ok) << result.error;
    const Bytes after = FileBytes();
    ASSERT_EQ(after.size(), before.size());

    std::vector<bool> in_palette(before.size(), false);
    for (const GameRow& row : GameShapeOf(game).rows) {
      for (std::size_t i = 0; i < 32u * LinesOfCode(row.length_code); ++i)
        in_palette[row.address + i] = true;
    }
    std::size_t changed = 0;
    for (std::size_t at = 0; at < before.size(); ++at) {
      if (at == 0x18E || at == 0x18F)
        continue;
      // Every palette starts at an even offset, so even offsets hold first bytes.
      const std::uint8_t expected =
          in_palette[at] ? static_cast<std::uint8_t>(before[at] & (at % 2 == 0 ? 0x0E : 0xEE))
                         : before[at];
      ASSERT_EQ(after[at], expected) << "offset " << at;
      changed += after[at] != before[at];
    }
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(StoredChecksum(after), Recount(after, after.size() - 1));
    EXPECT_NE(StoredChecksum(after), StoredChecksum(before));

    ASSERT_TRUE(SaveRom(store).ok);
    EXPECT_EQ(FileBytes(), after);
  }
}

TEST_F(SaveRomTest, ChecksumThatDidNotMatchIsLeftAlone)
{
  RomImage image = BuildGameImage(4);
  image.PutBE16(0x18E, static_cast<std::uint16_t>(image.ComputeChecksum() + 1));
  Load(image);
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  EXPECT_EQ(StoredChecksum(after), StoredChecksum(image.Bytes()));
  EXPECT_NE(StoredChecksum(after), Recount(after, after.size() - 1));
}

// The sum covers the words from 0x200 through the header's ROM end address, clipped to the
// file; a last odd byte is no word.
TEST_F(SaveRomTest, ChecksumFollowsTheHeadersRomEnd)
{
  struct Case
  {
    std::uint32_t rom_end;
    std::size_t size;
  };
  const Case CASES[] = {{0x2FFF, 0x4000}, {0x2FFE, 0x4000}, {0xFFFFFFFF, 0x4000},
                        {0x3FFF, 0x3FFF}, {0x1FF, 0x4000},  {0x2930, 0x4000}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.rom_end);
    RomImage image = BuildGameImage(1, c.size);
    image.PutBE32(0x1A4, c.rom_end);
    image.PutBE16(0x18E, Recount(image.Bytes(), c.rom_end));
    Load(image);
    store.Slots[20][4][15] = {7, 0, 3};
    ASSERT_TRUE(SaveRom(store).ok);
    const Bytes after = FileBytes();
    EXPECT_EQ(after.size(), c.size);
    EXPECT_EQ(StoredChecksum(after), Recount(after, c.rom_end));
  }
}

TEST_F(SaveRomTest, WritesColorWordsOfTheRowsSlot)
{
  Load(BuildGameImage(6));
  struct Case
  {
    PaletteColor color;
    std::uint8_t first;
    std::uint8_t second;
  };
  const Case CASES[] = {{{1, 2, 3}, 0x06, 0x42},
                        {{7, 7, 7}, 0x0E, 0xEE},
                        {{0, 0, 0}, 0x00, 0x00},
                        {{9, 8, 9}, 0x0E, 0xEE}}; // a pasted 8 or 9 is written as 7
  // Rows 1 and 7 to 10 share 0xA893C and slot 10.
  for (std::size_t i = 0; i < std::size(CASES); ++i)
    store.Slots[10][2][i] = CASES[i].color;
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  for (std::size_t i = 0; i < std::size(CASES); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[0xA893C + 32 + 2 * i], CASES[i].first);
    EXPECT_EQ(after[0xA893C + 32 + 2 * i + 1], CASES[i].second);
  }
}

TEST_F(SaveRomTest, WritesOnlyTheLinesARowHas)
{
  Load(BuildGameImage(1));
  // Row 2 (4 lines at 0x2288) gets no lines: nothing is written there. Row 17 has one line
  // at 0x2848; what its slot holds above it is not written.
  store.Entries[2].LineCount = 0;
  store.Slots[2][1][0] = {7, 7, 7};
  store.Slots[17][2][0] = {7, 7, 7};
  const Bytes before = FileBytes();
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  for (std::size_t i = 0; i < 128; ++i)
    EXPECT_EQ(after[0x2288 + i], before[0x2288 + i]);
  EXPECT_EQ(after[0x2848 + 32], before[0x2848 + 32] & 0x0E);
  EXPECT_EQ(after[0x2848 + 33], before[0x2848 + 33] & 0xEE);
}

TEST_F(SaveRomTest, OverlappingRowsEndWithTheLaterRowsColors)
{
  Load(BuildGameImage(6));
  // Line 4 of row 3 is line 1 of row 4.
  store.Slots[3][4][0] = {1, 1, 1};
  store.Slots[4][1][0] = {2, 2, 2};
  ASSERT_TRUE(SaveRom(store).ok);
  const ColorWord word = EncodeColorWord({2, 2, 2});
  EXPECT_EQ(FileBytes()[0xA8A3C], word.First);
  EXPECT_EQ(FileBytes()[0xA8A3D], word.Second);
}

// Rows that share an address but not a line count: the shorter row's missing lines were read
// into the shared slot, so the longer row writes the image's own colors there, not zeros.
TEST_F(SaveRomTest, MixedLineCountsInAGroupWriteNoZeros)
{
  RomImage image = BuildGameImage(1);
  image.PutTableRow(0x2168 + 8 * 2, 0x2308, 31); // row 3: 4 lines
  image.PutTableRow(0x2168 + 8 * 6, 0x2308, 7);  // row 7: 1 line, the group's last row
  Load(image);
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  for (std::size_t i = 0; i < 128; i += 2) {
    EXPECT_EQ(after[0x2308 + i], image.Bytes()[0x2308 + i] & 0x0E) << i;
    EXPECT_EQ(after[0x2308 + i + 1], image.Bytes()[0x2308 + i + 1] & 0xEE) << i;
  }
}

TEST_F(SaveRomTest, RangePastTheEndIsCutAndTheFileKeepsItsLength)
{
  RomImage image = BuildGameImage(1);
  const std::size_t size = 0x2928 + 32 + 5; // row 20 (4 lines) ends 0x5B bytes later
  RomImage cut(size);
  cut.Put(0, std::span(image.Bytes()).first(size));
  cut.PutBE32(0x1A4, 0xFFFFFFFF);
  cut.PutBE16(0x18E, Recount(cut.Bytes(), size - 1));
  Load(cut);
  ASSERT_EQ(store.Entries[20].LineCount, 4);
  store.Slots[20][2][2] = {7, 7, 7};
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  ASSERT_EQ(after.size(), size);
  EXPECT_EQ(after[size - 1], 0x0E);
  EXPECT_EQ(StoredChecksum(after), Recount(after, size - 1));
}

TEST_F(SaveRomTest, NothingLoadedWritesNothing)
{
  const RomImage image = BuildGameImage(1);
  image.WriteTo(RomFilePath());
  store.Slots[0][1][0] = {7, 7, 7};
  for (const std::string& path : {RomFilePath().string(), std::string()}) {
    store.RomPath = path;
    EXPECT_TRUE(SaveRom(store).ok);
  }
  EXPECT_EQ(FileBytes(), image.Bytes());
}

TEST_F(SaveRomTest, FileThatCannotBeWrittenGetsNoByteAndTheReasonIsReported)
{
  Load(BuildGameImage(1));
  store.Slots[1][1][0] = {7, 7, 7};
  const Bytes before = FileBytes();
  const int open_before = OpenDescriptorCount();

  std::filesystem::permissions(RomFilePath(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
  const SaveResult read_only = SaveRom(store);
  EXPECT_FALSE(read_only.ok);
  EXPECT_EQ(read_only.error, SystemReason(EACCES));
  EXPECT_EQ(FileBytes(), before);

  for (const std::filesystem::path& path : {m_dir / "gone.BIN", m_dir.Path()}) {
    SCOPED_TRACE(path.string());
    store.RomPath = path.string();
    const SaveResult result = SaveRom(store);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir / "gone.BIN"));
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST_F(SaveRomTest, WriteThatFailsPartWayStopsTheSave)
{
  Load(BuildGameImage(1));
  for (std::size_t k = 1; k <= 20; ++k)
    store.Slots[k][1][0] = {7, 7, 7};
  const Bytes before = FileBytes();
  int calls = 0;
  const ImageWriter failing_third = [&](RomFile& image, std::uint64_t offset,
                                        std::span<const std::uint8_t> bytes, std::string* error) {
    if (++calls == 3) {
      // Half of the row reaches the file before the device fills up.
      image.WriteAt(offset, bytes.first(bytes.size() / 2));
      *error = SystemReason(ENOSPC);
      return false;
    }
    return image.WriteAt(offset, bytes, error);
  };
  const SaveResult result = SaveRom(store, failing_third);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, SystemReason(ENOSPC));
  EXPECT_EQ(calls, 3);
  const Bytes after = FileBytes();
  // Calls: row 1, its checksum word, then row 2, which fails half-way.
  EXPECT_EQ(after[0x2208], 0x0E);                     // row 1 was written
  EXPECT_EQ(after[0x2288 + 64], before[0x2288 + 64]); // row 2's second half was not
  EXPECT_EQ(after[0x2308], before[0x2308]);           // nor any later row
  // The checksum word counts the rows that were complete.
  Bytes row1_only = before;
  std::copy_n(after.begin() + 0x2208, 128, row1_only.begin() + 0x2208);
  EXPECT_EQ(StoredChecksum(after), Recount(row1_only, row1_only.size() - 1));
}

} // namespace
