#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/checksum.h"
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

// The even offsets of the words in which `after` differs from `before`.
std::vector<std::size_t> ChangedWords(const Bytes& before, const Bytes& after)
{
  std::vector<std::size_t> changed;
  for (std::size_t at = 0; at + 1 < before.size() && at + 1 < after.size(); at += 2) {
    if (before[at] != after[at] || before[at + 1] != after[at + 1])
      changed.push_back(at);
  }
  return changed;
}

// The fast word sum agrees with adding the words one by one, at every length around its
// blocks of 8 and 2048 bytes and with bytes that carry the most (all 0xFF).
TEST(WordSumTest, AgreesWithAddingWordByWord)
{
  for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0}}) {
    for (const std::size_t length : std::vector<std::size_t>{
             0, 1, 2, 7, 8, 9, 15, 16, 17, 2047, 2048, 2049, 2050, 4103, 70001, 131072}) {
      Bytes bytes(length, fill);
      for (std::size_t i = 0; fill == 0 && i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
      std::uint16_t expected = 0;
      for (std::size_t i = 0; i + 1 < length; i += 2)
        expected = static_cast<std::uint16_t>(expected + (bytes[i] << 8 | bytes[i + 1]));
      EXPECT_EQ(WordSum(bytes), expected) << int{fill} << " x " << length;
    }
  }
}

// Loading and saving without an edit leaves every game's image byte for byte as it was, bits
// that carry no color included (the images hold words with such bits set), and so does a
// second save.
TEST_F(SaveRomTest, SaveWithoutAnEditLeavesTheFileByteIdentical)
{
  for (int game = 1; game <= 6; ++game) {
    SCOPED_TRACE(game);
    const RomImage image = BuildGameImage(game);
    Load(image);
    for (int save = 0; save < 2; ++save) {
      const SaveResult result = SaveRom(store);
      ASSERT_TRUE(result.ok) << result.error;
      ASSERT_EQ(FileBytes(), image.Bytes());
    }
  }
}

// One edited color changes its two bytes, once for all the rows whose slot holds it (they
// share its address), and the checksum word; nothing else. Setting it back restores them.
TEST_F(SaveRomTest, OneEditChangesItsWordAndTheChecksumOnly)
{
  struct Case
  {
    int game;
    std::size_t slot; // the slot edited
    std::size_t line;
    std::size_t color;
    std::uint32_t address; // of the slot's rows
  };
  const Case CASES[] = {
      {1, 17, 1, 0, 0x2848},  // a row of its own
      {6, 10, 2, 3, 0xA893C}, // rows 1 and 7 to 10 share 0xA893C and slot 10
      {3, 14, 3, 15, 0x2A22}, // rows 5, 6, 8 and 14 share 0x2A22
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.game);
    const RomImage image = BuildGameImage(c.game);
    Load(image);
    const PaletteColor loaded = store.Slots[c.slot][c.line][c.color];
    store.Slots[c.slot][c.line][c.color] = {loaded.Red, loaded.Green,
                                            static_cast<std::uint8_t>(7 - loaded.Blue)};
    ASSERT_TRUE(SaveRom(store).ok);
    const Bytes after = FileBytes();
    const std::size_t word = c.address + 32 * (c.line - 1) + 2 * c.color;
    EXPECT_EQ(ChangedWords(image.Bytes(), after), (std::vector<std::size_t>{0x18E, word}));
    const ColorWord expected = EncodeColorWord(store.Slots[c.slot][c.line][c.color]);
    EXPECT_EQ(after[word], expected.First);
    EXPECT_EQ(after[word + 1], expected.Second);
    EXPECT_EQ(StoredChecksum(after), Recount(after, after.size() - 1));

    // Back to the loaded color: the word is written as the color encodes, and only the bits
    // that carry no color may stay cleared.
    store.Slots[c.slot][c.line][c.color] = loaded;
    ASSERT_TRUE(SaveRom(store).ok);
    const Bytes restored = FileBytes();
    EXPECT_EQ(restored[word], image.Bytes()[word] & 0x0E);
    EXPECT_EQ(restored[word + 1], image.Bytes()[word + 1] & 0xEE);
    EXPECT_EQ(StoredChecksum(restored), Recount(restored, restored.size() - 1));
  }
}

// Rows 3 and 4 of game 6 overlap from different addresses (line 4 of row 3 is line 1 of row
// 4), so each holds its own copy of the shared words. An edit through either survives the
// save; where both edit the same word, the later row's stays. Afterwards both rows show what
// the file holds, and a second save writes nothing.
TEST_F(SaveRomTest, EditsThroughOverlappingRowsSurvive)
{
  constexpr std::size_t SHARED = 0xA8A3C;
  struct Case
  {
    std::optional<PaletteColor> via_row3; // line 4, color 0
    std::optional<PaletteColor> via_row4; // line 1, color 0
    PaletteColor saved;
  };
  const Case CASES[] = {
      {PaletteColor{1, 1, 1}, std::nullopt, {1, 1, 1}},
      {std::nullopt, PaletteColor{2, 2, 2}, {2, 2, 2}},
      {PaletteColor{1, 1, 1}, PaletteColor{2, 2, 2}, {2, 2, 2}},
  };
  for (const Case& c : CASES) {
    Load(BuildGameImage(6));
    if (c.via_row3)
      store.Slots[3][4][0] = *c.via_row3;
    if (c.via_row4)
      store.Slots[4][1][0] = *c.via_row4;
    store.Slots[3][4][1] = {3, 3, 3}; // a word only row 3 edits
    const Bytes before = FileBytes();
    const PaletteColor old = DecodeColorWord(before[SHARED], before[SHARED + 1]);
    // The shared word goes from its old color straight to the one that stays, never through
    // the other row's: a save stopped in between must leave nothing its journal cannot undo.
    const ImageWriter watching = [&](RomFile& image, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes, std::string* error) {
      const bool written = image.WriteAt(offset, bytes, error);
      const std::optional<std::vector<std::uint8_t>> word = image.BytesAt(SHARED, 2);
      const PaletteColor now = DecodeColorWord((*word)[0], (*word)[1]);
      EXPECT_TRUE(now == old || now == c.saved);
      return written;
    };
    ASSERT_TRUE(SaveRom(store, watching).ok);
    const Bytes after = FileBytes();
    EXPECT_EQ(DecodeColorWord(after[SHARED], after[SHARED + 1]), c.saved);
    EXPECT_EQ(DecodeColorWord(after[SHARED + 2], after[SHARED + 3]), (PaletteColor{3, 3, 3}));
    EXPECT_EQ(store.Slots[3][4][0], c.saved);
    EXPECT_EQ(store.Slots[4][1][0], c.saved);
    EXPECT_EQ(store.Slots[4][1][1], (PaletteColor{3, 3, 3}));
    ASSERT_TRUE(SaveRom(store).ok);
    EXPECT_EQ(FileBytes(), after);
  }
}

// What another program changed in palettes the user did not edit stays in the file, and the
// checksum adds up over both.
TEST_F(SaveRomTest, AnotherProgramsPaletteChangesSurvive)
{
  RomImage image = BuildGameImage(1);
  Load(image);
  image.PutColor(0x2388, {0x0A, 0x62}); // row 4, color 0, changed behind the editor's back
  image.UpdateChecksum();
  image.WriteTo(RomFilePath());
  store.Slots[1][1][0] = {7, 7, 7};
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  EXPECT_EQ(after[0x2388], 0x0A);
  EXPECT_EQ(after[0x2389], 0x62);
  EXPECT_EQ(ChangedWords(image.Bytes(), after), (std::vector<std::size_t>{0x18E, 0x2208}));
  EXPECT_EQ(StoredChecksum(after), Recount(after, after.size() - 1));
}

// Whether the checksum is kept is decided when the image is loaded: a checksum that was valid
// then and is wrong now (a save that stopped between a row and its checksum word) is put
// right by the next save, even one with no edit.
TEST_F(SaveRomTest, ChecksumValidAtLoadIsKeptValid)
{
  const RomImage image = BuildGameImage(3);
  Load(image);
  RomImage broken = image;
  broken.Bytes()[0x18F] ^= 0x01;
  broken.WriteTo(RomFilePath());
  ASSERT_TRUE(SaveRom(store).ok);
  EXPECT_EQ(FileBytes(), image.Bytes());
}

// A file that is no longer the image that was loaded gets no byte, and the reason says so:
// ROM hackers rebuild their image while the editor is open, padded to the same length.
TEST_F(SaveRomTest, ImageReplacedSinceTheLoadIsRefused)
{
  struct Case
  {
    std::string_view name;
    std::size_t offset; // a byte that the other image has different
  };
  const Case CASES[] = {
      {"header name", 0x150},
      {"serial number", 0x18D},
      {"palette pointer table", 0x2168 + 8 * 5 + 3},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    Load(BuildGameImage(1));
    store.Slots[1][1][0] = {7, 7, 7};
    RomImage other = BuildGameImage(1);
    other.Bytes()[c.offset] ^= 0x02;
    other.WriteTo(RomFilePath());
    const SaveResult result = SaveRom(store);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("changed since it was loaded"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.name), std::string::npos) << result.error;
    EXPECT_EQ(FileBytes(), other.Bytes());
  }
}

TEST_F(SaveRomTest, ChecksumThatDidNotMatchIsLeftAlone)
{
  RomImage image = BuildGameImage(4);
  image.PutBE16(0x18E, static_cast<std::uint16_t>(image.ComputeChecksum() + 1));
  Load(image);
  store.Slots[1][1][0] = {7, 7, 7};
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
  EXPECT_EQ(FileBytes(), before);
}

// Rows that share an address but not a line count: the shorter row's missing lines were read
// into the shared slot, so an edit through the longer row writes its word and nothing else,
// never zero words over the lines the shorter row lacks.
TEST_F(SaveRomTest, MixedLineCountsInAGroupWriteNoZeros)
{
  RomImage image = BuildGameImage(1);
  image.PutTableRow(0x2168 + 8 * 2, 0x2308, 31); // row 3: 4 lines
  image.PutTableRow(0x2168 + 8 * 6, 0x2308, 7);  // row 7: 1 line, the group's last row
  image.UpdateChecksum();
  Load(image);
  store.Slots[7][4][15] = {7, 0, 7};
  ASSERT_TRUE(SaveRom(store).ok);
  EXPECT_EQ(ChangedWords(image.Bytes(), FileBytes()),
            (std::vector<std::size_t>{0x18E, 0x2308 + 126}));
}

// A row whose lines run past the end of the file: the words wholly inside it are written, a
// word cut by the end is not, and the file keeps its length.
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
  store.Slots[20][2][1] = {7, 7, 7}; // the last whole word
  store.Slots[20][2][2] = {7, 7, 7}; // its first byte is the file's last
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes after = FileBytes();
  ASSERT_EQ(after.size(), size);
  EXPECT_EQ(after[size - 3], 0x0E);
  EXPECT_EQ(after[size - 2], 0xEE);
  EXPECT_EQ(after[size - 1], cut.Bytes()[size - 1]);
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

// A write that fails part-way (the device full) stops the save, and the words written before
// it are put back at once: the image is as it was, and no journal stays behind.
TEST_F(SaveRomTest, WriteThatFailsPartWayPutsTheImageBack)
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
  EXPECT_TRUE(result.error.starts_with(SystemReason(ENOSPC))) << result.error;
  EXPECT_NE(result.error.find("put back as it was"), std::string::npos) << result.error;
  // Rows 1 and 2, row 3 refused, then the old bytes of every word and the checksum word.
  EXPECT_EQ(calls, 3 + 20 + 1);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_FALSE(std::filesystem::exists(RomFilePath().string() + ".qvp-journal"));

  // Once the device works again, the next save writes every edit and a valid checksum.
  ASSERT_TRUE(SaveRom(store).ok);
  const Bytes completed = FileBytes();
  for (std::size_t k = 1; k <= 20; ++k) {
    const std::size_t at = static_cast<std::size_t>(store.Entries[k].Address);
    EXPECT_EQ(completed[at], 0x0E) << k;
    EXPECT_EQ(completed[at + 1], 0xEE) << k;
  }
  EXPECT_EQ(StoredChecksum(completed), Recount(completed, completed.size() - 1));
}

} // namespace
