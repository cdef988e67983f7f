#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/rom_file.h"
#include "tests/support/game_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

class LoadRomTest : public testing::Test
{
protected:
  LoadRomTest() { InitTables(store); }

  std::filesystem::path RomFilePath() const { return m_dir / "ROM.BIN"; }

  // Writes the image and the game's label file (unless `labels` is false) and loads it.
  LoadResult Load(const RomImage& image, int game, bool labels = true)
  {
    image.WriteTo(RomFilePath());
    if (labels)
      WriteLabels(game, LabelFileText(store.Games[static_cast<std::size_t>(game)].EntryCount));
    store.RomPath = RomFilePath().string();
    return LoadRom(store, prompt, list, m_dir.Path());
  }

  void WriteLabels(int game, std::string_view text)
  {
    WriteTextFile(m_dir / store.Games[static_cast<std::size_t>(game)].LabelFile, text);
  }

  // Levels of the color word in the image at `offset`.
  static PaletteColor ColorAt(const RomImage& image, std::size_t offset)
  {
    return DecodeColorWord(image.Bytes()[offset], image.Bytes()[offset + 1]);
  }

  static bool SlotLinesAreZero(const SlotColors& slot, std::size_t from_line)
  {
    for (std::size_t line = from_line; line < LINE_ROWS; ++line) {
      for (const PaletteColor& color : slot[line]) {
        if (color != PaletteColor{})
          return false;
      }
    }
    return true;
  }

  // Fills the fields a load may write with recognisable values.
  void FillSentinels()
  {
    store.GameType = 0;
    store.SelectedEntry = 42;
    // Row 0 is never loaded and keeps its Address 0.
    for (std::size_t k = 1; k < ENTRY_ROWS; ++k) {
      store.Entries[k] = {1234, 3, "old name", "old 1", "old 2", "old 3", "old 4", 99};
      store.Slots[k][1][0] = {1, 2, 3};
    }
    store.AddressBytes = {5, 6, 7, 8, 9};
  }

  void ExpectSentinels() const
  {
    EXPECT_EQ(store.GameType, 0);
    EXPECT_EQ(store.SelectedEntry, 42);
    for (std::size_t k = 1; k < ENTRY_ROWS; ++k) {
      EXPECT_EQ(store.Entries[k].Address, 1234);
      EXPECT_EQ(store.Entries[k].Name, "old name");
      EXPECT_EQ(store.Entries[k].Slot, 99);
      EXPECT_EQ(store.Slots[k][1][0], (PaletteColor{1, 2, 3}));
    }
    EXPECT_EQ(store.AddressBytes, (std::array<std::int32_t, ADDRESS_BYTE_ROWS>{5, 6, 7, 8, 9}));
  }

  PaletteStore store;
  RecordingList list;
  int prompt_calls = 0;
  std::vector<std::string> replies;
  GamePrompt prompt = [this](std::string_view, std::string_view, std::string_view) {
    const auto n = static_cast<std::size_t>(prompt_calls++);
    return n < replies.size() ? replies[n] : std::string();
  };
  TempDir m_dir;
};

// The highest row with the same address among rows 1 to the end of the table.
std::uint8_t ExpectedSlot(const GameShape& shape, std::size_t k)
{
  std::size_t slot = k;
  for (std::size_t j = k; j <= shape.rows.size(); ++j) {
    if (shape.rows[j - 1].address == shape.rows[k - 1].address)
      slot = j;
  }
  return static_cast<std::uint8_t>(slot);
}

TEST_F(LoadRomTest, LoadsEveryGame)
{
  for (int game = 1; game <= 6; ++game) {
    SCOPED_TRACE(game);
    const GameShape& shape = GameShapeOf(game);
    const RomImage image = BuildGameImage(game);
    const std::size_t count = shape.rows.size();

    // What the selection handler sees: it runs after the store is complete and the image is
    // closed.
    int open_at_select = -1;
    std::size_t items_at_select = 0;
    PaletteColor shown_at_select;
    list.on_select = [&](int) {
      open_at_select = OpenDescriptorCount();
      items_at_select = list.items.size();
      shown_at_select = store.Slots[store.Entries[1].Slot][1][0];
    };
    const int open_before = OpenDescriptorCount();

    const LoadResult result = Load(image, game);
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_EQ(prompt_calls, 0);
    EXPECT_EQ(store.GameType, game);
    EXPECT_EQ(store.SelectedEntry, 1);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.select_count, game);
    EXPECT_EQ(open_at_select, open_before);
    EXPECT_EQ(OpenDescriptorCount(), open_before);
    EXPECT_EQ(items_at_select, count);
    EXPECT_EQ(shown_at_select, ColorAt(image, shape.rows[ExpectedSlot(shape, 1) - 1].address));

    ASSERT_EQ(list.items.size(), count);
    for (std::size_t k = 1; k <= count; ++k) {
      SCOPED_TRACE(k);
      const PaletteEntry& entry = store.Entries[k];
      const GameRow& row = shape.rows[k - 1];
      EXPECT_EQ(list.items[k - 1], std::to_string(k) + ": Palette " + std::to_string(k));
      EXPECT_EQ(entry.Name, "Palette " + std::to_string(k));
      EXPECT_EQ(entry.LineLabel4, "Palette " + std::to_string(k) + " line 4");
      EXPECT_EQ(entry.Address, static_cast<std::int32_t>(row.address));
      EXPECT_EQ(entry.LineCount, LinesOfCode(row.length_code));
      EXPECT_EQ(entry.Slot, ExpectedSlot(shape, k));
      // Slot k holds row k's lines as the image has them, level 0 above them and in line 0.
      for (std::size_t line = 1; line <= entry.LineCount; ++line) {
        for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
          ASSERT_EQ(store.Slots[k][line][color],
                    ColorAt(image, row.address + 32 * (line - 1) + 2 * color))
              << "line " << line << " color " << color;
      }
      EXPECT_TRUE(SlotLinesAreZero(store.Slots[k], entry.LineCount + 1u));
      EXPECT_TRUE(std::all_of(store.Slots[k][0].begin(), store.Slots[k][0].end(),
                              [](const PaletteColor& c) { return c == PaletteColor{}; }));
    }
    EXPECT_TRUE(SlotLinesAreZero(store.Slots[0], 0));
    for (std::size_t slot = count + 1; slot < SLOT_COUNT; ++slot)
      EXPECT_TRUE(SlotLinesAreZero(store.Slots[slot], 0)) << "slot " << slot;
  }
}

// Sonic 2's retail releases keep the pointer table at three offsets, told apart by the
// release digits after the serial number. Other digits keep the game table's offset.
TEST_F(LoadRomTest, Sonic2ReleasesFindTheirOwnTables)
{
  struct Case
  {
    std::string_view digits;
    std::size_t table;
  };
  const Case CASES[] = {{"00", 0x2776}, {"01", 0x2782}, {"02", 0x2778}, {"03", 0x2782}};
  const RomImage model = BuildGameImage(3);
  const std::span<const std::uint8_t> table = std::span(model.Bytes()).subspan(0x2782, 8 * 40);
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.digits);
    RomImage image = model;
    image.Put(0x2770, std::vector<std::uint8_t>(0x2782 + 8 * 40 - 0x2770, 0xFF));
    image.Put(c.table, table);
    image.PutText(0x18C, c.digits);
    const LoadResult result = Load(image, 3);
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_EQ(store.GameType, 3);
    EXPECT_EQ(result.valid_rows, 40u);
    for (std::size_t k = 1; k <= 40; ++k)
      EXPECT_EQ(store.Entries[k].Address, GameShapeOf(3).rows[k - 1].address) << k;
  }

  // Release 00 read at release 01's offset finds no palette at all.
  RomImage wrong = model;
  wrong.PutText(0x18C, "00");
  EXPECT_EQ(Load(wrong, 3).valid_rows, 0u);
}

TEST_F(LoadRomTest, SharedAndOverlappingPalettesOfGame6)
{
  ASSERT_EQ(Load(BuildGameImage(6), 6).status, LoadStatus::Loaded);
  for (const std::size_t k : std::initializer_list<std::size_t>{1, 7, 8, 9, 10})
    EXPECT_EQ(store.Entries[k].Slot, 10) << k;
  for (const std::size_t k : std::initializer_list<std::size_t>{65, 66})
    EXPECT_EQ(store.Entries[k].Slot, 66) << k;
  // Rows 3 and 4 overlap from different addresses: separate slots, the same colors where
  // they overlap.
  EXPECT_EQ(store.Entries[3].Slot, 3);
  EXPECT_EQ(store.Entries[4].Slot, 4);
  EXPECT_EQ(store.Slots[3][4], store.Slots[4][1]);
}

TEST_F(LoadRomTest, RowsWithOneAddressShareTheLastRowsSlot)
{
  RomImage image = BuildGameImage(1);
  const GameShape& shape = GameShapeOf(1);
  for (const std::size_t k : std::initializer_list<std::size_t>{3, 7, 12})
    image.PutTableRow(shape.table_offset + 8 * (k - 1), 0x2308, 31);
  ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
  for (const std::size_t k : std::initializer_list<std::size_t>{3, 7, 12})
    EXPECT_EQ(store.Entries[k].Slot, 12) << k;
  EXPECT_EQ(store.Entries[5].Slot, 5);
  EXPECT_EQ(store.Slots[12][1][0], ColorAt(image, 0x2308));
}

TEST_F(LoadRomTest, AssemblesBigEndianAddressesAndLengthCodes)
{
  RomImage image = BuildGameImage(1, 0x80000);
  const std::uint8_t row[] = {0x00, 0x07, 0xA4, 0xC0, 0xAA, 0xBB, 0xCC, 0x0F};
  image.Put(0x2168, row);
  image.PutColor(0x7A4C0 + 32 + 2 * 15, {0x0A, 0x62});
  struct Case
  {
    std::uint8_t code;
    std::uint8_t lines;
  };
  const Case CASES[] = {{31, 4}, {23, 3}, {15, 2}, {7, 1}, {0, 0}, {8, 0}, {63, 0}, {0xFF, 0}};
  ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Entries[1].Address, 0x7A4C0);
  EXPECT_EQ(store.Entries[1].LineCount, 2);
  EXPECT_EQ(store.Slots[1][2][15], (PaletteColor{1, 3, 5}));
  // The scratch rows hold the last row's bytes, scaled.
  EXPECT_EQ(store.AddressBytes[1], 0);
  EXPECT_EQ(store.AddressBytes[3], 0x2900);
  EXPECT_EQ(store.AddressBytes[4], 0x28);

  for (const Case& c : CASES) {
    SCOPED_TRACE(int{c.code});
    image.PutTableRow(0x2168 + 8, 0x2288, c.code);
    ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
    EXPECT_EQ(store.Entries[2].LineCount, c.lines);
    EXPECT_TRUE(SlotLinesAreZero(store.Slots[2], c.lines + 1u));
  }
}

// An unknown length code gives no lines even in a row that an earlier load gave a count.
TEST_F(LoadRomTest, UnknownLengthCodeClearsAnEarlierCount)
{
  ASSERT_EQ(Load(BuildGameImage(6), 6).status, LoadStatus::Loaded);
  ASSERT_EQ(store.Entries[2].LineCount, 1);
  RomImage image = BuildGameImage(1);
  image.PutTableRow(0x2168 + 8, 0x2288, 8);
  ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Entries[2].LineCount, 0);
  EXPECT_EQ(store.Entries[2].Address, 0x2288);
  EXPECT_TRUE(SlotLinesAreZero(store.Slots[2], 0));
}

TEST_F(LoadRomTest, AddressOfTwoToThe31OrMoreGivesNoLines)
{
  RomImage image = BuildGameImage(1);
  for (const std::uint32_t address : {0x80002208u, 0xFF000000u}) {
    SCOPED_TRACE(address);
    image.PutTableRow(0x2168, address, 31);
    ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
    EXPECT_EQ(store.Entries[1].Address, 0);
    EXPECT_EQ(store.Entries[1].LineCount, 0);
    EXPECT_TRUE(SlotLinesAreZero(store.Slots[1], 0));
    EXPECT_EQ(list.items[0], "1: Palette 1");
  }
}

TEST_F(LoadRomTest, TableRowsPastTheEndOfTheImageGetNoPointer)
{
  FillSentinels();
  // Rows 1 to 5 whole, row 6 cut after three of its bytes, rows 7 to 20 missing.
  RomImage full = BuildGameImage(1);
  RomImage image(0x2168 + 8 * 5 + 3);
  image.Put(0, std::span(full.Bytes()).first(image.Size()));
  ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
  ASSERT_EQ(list.items.size(), 20u);
  EXPECT_EQ(store.Entries[5].Address, 0x23A8);
  EXPECT_EQ(store.Entries[5].LineCount, 3);
  for (std::size_t k = 6; k <= 20; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(store.Entries[k].Address, 0);
    EXPECT_EQ(store.Entries[k].LineCount, 0);
    EXPECT_EQ(store.Entries[k].Slot, 20);
    EXPECT_EQ(list.items[k - 1], std::to_string(k) + ": Palette " + std::to_string(k));
  }
  // Row 0 keeps Address 0 and so joins their group.
  EXPECT_EQ(store.Entries[0].Slot, 20);
  // No palette byte lies inside the image: nothing was read, every cell is level 0.
  for (std::size_t k = 0; k < SLOT_COUNT; ++k)
    EXPECT_TRUE(SlotLinesAreZero(store.Slots[k], 0)) << k;
  EXPECT_EQ(store.SelectedEntry, 1);
  EXPECT_EQ(list.selected, 0);
}

// The image goes while the prompt waits (the load lets it go then): the load cannot open it
// again, says why, and changes nothing, as when it cannot open it at all. No row is left
// without a pointer to pass for an image whose palette table is elsewhere.
TEST_F(LoadRomTest, ImageGoneWhileThePromptWaitsCannotBeOpened)
{
  FillSentinels();
  list.items = {"kept"};
  RomImage image = BuildGameImage(1);
  image.SetHeader("NOT A KNOWN GAME", "GM 00000000");
  prompt = [this](std::string_view, std::string_view, std::string_view) {
    ++prompt_calls;
    std::filesystem::remove(RomFilePath());
    return std::string("1");
  };
  const int open_before = OpenDescriptorCount();
  const LoadResult result = Load(image, 1);
  EXPECT_EQ(result.status, LoadStatus::CannotOpen);
  EXPECT_EQ(result.error, SystemReason(ENOENT));
  EXPECT_EQ(result.valid_rows, 0u);
  EXPECT_EQ(prompt_calls, 1);
  EXPECT_EQ(list.clear_count, 0);
  EXPECT_EQ(list.items, std::vector<std::string>{"kept"});
  EXPECT_EQ(OpenDescriptorCount(), open_before);
  ExpectSentinels();
}

// Rows with one address but different line counts: the shared slot holds as many lines as
// the longest row, read from the image, whichever row comes last.
TEST_F(LoadRomTest, SharedSlotHoldsTheLongestRowsLines)
{
  struct Case
  {
    std::uint8_t first_code;
    std::uint8_t last_code;
  };
  for (const Case c : {Case{31, 7}, Case{7, 31}, Case{15, 23}}) {
    SCOPED_TRACE(int{c.first_code});
    RomImage image = BuildGameImage(1);
    image.PutTableRow(0x2168 + 8 * 2, 0x2308, c.first_code);
    image.PutTableRow(0x2168 + 8 * 6, 0x2308, c.last_code);
    ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
    EXPECT_EQ(store.Entries[3].Slot, 7);
    EXPECT_EQ(store.Entries[3].LineCount, LinesOfCode(c.first_code));
    EXPECT_EQ(store.Entries[7].LineCount, LinesOfCode(c.last_code));
    const std::size_t lines = std::max(LinesOfCode(c.first_code), LinesOfCode(c.last_code));
    for (std::size_t line = 1; line <= lines; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        EXPECT_EQ(store.Slots[7][line][color],
                  ColorAt(image, 0x2308 + 32 * (line - 1) + 2 * color));
    }
    EXPECT_TRUE(SlotLinesAreZero(store.Slots[7], lines + 1));
  }
}

TEST_F(LoadRomTest, ColorBytesPastTheEndRepeatTheLastByteReadInTheirPlace)
{
  const RomImage full = BuildGameImage(1);
  const std::size_t row20 = 0x2928; // 4 lines, the last palette of game 1
  auto cut = [&](std::size_t size) {
    RomImage image(size);
    image.Put(0, std::span(full.Bytes()).first(size));
    return image;
  };

  // Ending exactly after the last color: read in full.
  RomImage exact = cut(row20 + 128);
  ASSERT_EQ(Load(exact, 1).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Slots[20][4][15], ColorAt(full, row20 + 32 * 3 + 30));
  EXPECT_EQ(store.Slots[20][4][14], ColorAt(full, row20 + 32 * 3 + 28));

  // Ending after the first byte of line 2's color 2: its second byte is the second byte of
  // color 1, and every later color is made of those two bytes.
  RomImage image = cut(row20 + 32 + 4 + 1);
  ASSERT_EQ(Load(image, 1).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Slots[20][2][1], ColorAt(full, row20 + 32 + 2));
  const PaletteColor tail = DecodeColorWord(full.Bytes()[row20 + 36], full.Bytes()[row20 + 35]);
  EXPECT_EQ(store.Slots[20][2][2], tail);
  EXPECT_EQ(store.Slots[20][2][15], tail);
  EXPECT_EQ(store.Slots[20][4][15], tail);

  // The same far from the other palettes, where the row's bytes are read on their own (an
  // image of odd length, so that a color can have its first byte only).
  RomImage far = BuildGameImage(1, 0x80001);
  far.PutTableRow(0x2168 + 8 * 19, 0x80001 - 17, 31);
  ASSERT_EQ(Load(far, 1).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Slots[20][1][7], ColorAt(far, 0x80001 - 17 + 14));
  const PaletteColor far_tail = DecodeColorWord(far.Bytes()[0x80001 - 1], far.Bytes()[0x80001 - 2]);
  EXPECT_EQ(store.Slots[20][1][8], far_tail);
  EXPECT_EQ(store.Slots[20][4][15], far_tail);

  // A palette wholly past the end repeats the last color read for an earlier row.
  RomImage moved = BuildGameImage(1);
  moved.PutTableRow(0x2168 + 8 * 19, 0x10000, 7);
  ASSERT_EQ(Load(moved, 1).status, LoadStatus::Loaded);
  const PaletteColor last_of_row19 = ColorAt(moved, 0x28E8 + 32 + 30);
  EXPECT_EQ(store.Slots[20][1][0], last_of_row19);
  EXPECT_EQ(store.Slots[20][1][15], last_of_row19);
}

TEST_F(LoadRomTest, ImageThatCannotBeOpenedChangesNothing)
{
  const std::filesystem::path paths[] = {m_dir / "missing.BIN", m_dir.Path()};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    FillSentinels();
    list.items = {"kept"};
    store.RomPath = path.string();
    const int open_before = OpenDescriptorCount();
    const LoadResult result = LoadRom(store, prompt, list, m_dir.Path());
    EXPECT_EQ(result.status, LoadStatus::CannotOpen);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(prompt_calls, 0);
    EXPECT_EQ(list.clear_count, 0);
    EXPECT_EQ(list.items, std::vector<std::string>{"kept"});
    EXPECT_EQ(OpenDescriptorCount(), open_before);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing.BIN"));
    ExpectSentinels();
  }
}

TEST_F(LoadRomTest, GivingUpAtThePromptChangesNothing)
{
  RomImage image = BuildGameImage(1);
  image.SetHeader("NOT A KNOWN GAME", "GM 00000000");
  FillSentinels();
  list.items = {"kept"};
  EXPECT_EQ(Load(image, 1).status, LoadStatus::GaveUp);
  EXPECT_EQ(prompt_calls, 1);
  EXPECT_EQ(list.clear_count, 0);
  EXPECT_EQ(list.select_count, 0);
  ExpectSentinels();
}

TEST_F(LoadRomTest, MissingLabelFileKeepsEarlierTexts)
{
  // First load ever without a label file: items are the number, the colon and the blank.
  ASSERT_EQ(Load(BuildGameImage(1), 1, false).status, LoadStatus::Loaded);
  EXPECT_EQ(list.items[0], "1: ");
  EXPECT_EQ(list.items[19], "20: ");

  ASSERT_EQ(Load(BuildGameImage(1), 1).status, LoadStatus::Loaded);
  std::filesystem::remove(m_dir / "S1.DAT");
  ASSERT_EQ(Load(BuildGameImage(1), 1, false).status, LoadStatus::Loaded);
  EXPECT_EQ(list.items[0], "1: Palette 1");
  EXPECT_EQ(store.Entries[20].LineLabel3, "Palette 20 line 3");
}

TEST_F(LoadRomTest, LabelFieldsFillRecordsInOrder)
{
  ASSERT_EQ(Load(BuildGameImage(1), 1).status, LoadStatus::Loaded);

  // Seven fields: record 1 whole, record 2's name and first caption; the rest keep theirs.
  WriteLabels(1, "\"Green Hill, act 1\",a,b,c,d\n\"Two\",e\n");
  store.RomPath = RomFilePath().string();
  ASSERT_EQ(LoadRom(store, prompt, list, m_dir.Path()).status, LoadStatus::Loaded);
  EXPECT_EQ(list.items[0], "1: Green Hill, act 1");
  EXPECT_EQ(store.Entries[1].LineLabel4, "d");
  EXPECT_EQ(store.Entries[2].Name, "Two");
  EXPECT_EQ(store.Entries[2].LineLabel1, "e");
  EXPECT_EQ(store.Entries[2].LineLabel2, "Palette 2 line 2");
  EXPECT_EQ(list.items[2], "3: Palette 3");

  // Without quotes the comma splits the name, and every later field moves on by one.
  WriteLabels(1, "Green Hill, act 1,a,b,c,d\nTwo,e,f,g,h\n");
  ASSERT_EQ(LoadRom(store, prompt, list, m_dir.Path()).status, LoadStatus::Loaded);
  EXPECT_EQ(store.Entries[1].Name, "Green Hill");
  EXPECT_EQ(store.Entries[1].LineLabel1, "act 1");
  EXPECT_EQ(store.Entries[1].LineLabel4, "c");
  EXPECT_EQ(store.Entries[2].Name, "d");
  EXPECT_EQ(store.Entries[2].LineLabel1, "Two");
  EXPECT_EQ(list.items[1], "2: d");

  // More records than the game has: the extra ones are not read.
  WriteLabels(1, LabelFileText(66));
  ASSERT_EQ(LoadRom(store, prompt, list, m_dir.Path()).status, LoadStatus::Loaded);
  EXPECT_EQ(list.items.size(), 20u);
  EXPECT_TRUE(store.Entries[21].Name.empty());
}

TEST_F(LoadRomTest, SmallerGameAfterLargerKeepsTheRowsAbove)
{
  ASSERT_EQ(Load(BuildGameImage(6), 6).status, LoadStatus::Loaded);
  ASSERT_EQ(Load(BuildGameImage(1), 1).status, LoadStatus::Loaded);
  EXPECT_EQ(list.items.size(), 20u);
  EXPECT_EQ(store.Entries[20].Address, 0x2928);
  EXPECT_EQ(store.Entries[21].Address, 0xA915C);
  EXPECT_EQ(store.Entries[21].Name, "Palette 21");
  EXPECT_EQ(store.Entries[66].Slot, 66);
  // Their slots were cleared with all the others.
  EXPECT_TRUE(SlotLinesAreZero(store.Slots[66], 0));
}

TEST_F(LoadRomTest, LoadingTheSameImageTwiceGivesTheSameStore)
{
  const RomImage image = BuildGameImage(5);
  ASSERT_EQ(Load(image, 5).status, LoadStatus::Loaded);
  const auto entries = store.Entries;
  const auto slots = store.Slots;
  const auto items = list.items;
  ASSERT_EQ(Load(image, 5).status, LoadStatus::Loaded);
  for (std::size_t k = 0; k < ENTRY_ROWS; ++k) {
    EXPECT_EQ(store.Entries[k].Address, entries[k].Address);
    EXPECT_EQ(store.Entries[k].LineCount, entries[k].LineCount);
    EXPECT_EQ(store.Entries[k].Slot, entries[k].Slot);
    EXPECT_EQ(store.Entries[k].Name, entries[k].Name);
  }
  EXPECT_EQ(store.Slots, slots);
  EXPECT_EQ(list.items, items);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(store.SelectedEntry, 1);
}

} // namespace
