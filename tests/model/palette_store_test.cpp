#include <gtest/gtest.h>

#include "model/numeric_value.h"
#include "model/palette_store.h"

namespace {

TEST(PaletteStore, StartState)
{
  PaletteStore store;
  InitTables(store);

  EXPECT_EQ(store.GameType, 0);
  EXPECT_EQ(store.SelectedEntry, 0);
  EXPECT_EQ(SelectedSlot(store), 0);
  EXPECT_TRUE(store.RomPath.empty());
  EXPECT_TRUE(store.PreviousRomPath.empty());
  EXPECT_EQ(store.CurrentColor, PaletteColor{});
  EXPECT_EQ(store.Games[0].EntryCount, 0);
  EXPECT_TRUE(store.Games[0].LabelFile.empty());
  for (const SlotColors& slot : store.Slots)
    for (const auto& line : slot)
      for (const PaletteColor& cell : line)
        ASSERT_EQ(cell, PaletteColor{});
  for (const PaletteEntry& entry : store.Entries) {
    ASSERT_EQ(entry.Address, 0);
    ASSERT_EQ(entry.LineCount, 0);
    ASSERT_EQ(entry.Slot, 0);
    ASSERT_TRUE(entry.Name.empty());
  }
  for (std::int32_t v : store.AddressBytes)
    EXPECT_EQ(v, 0);

  const LevelTable levels = {0, 32, 64, 96, 128, 160, 192, 224}; // level 7 is 224, not 255
  EXPECT_EQ(store.Levels, levels);

  struct Game
  {
    const char* label_file;
    int entries;
    double offset;
  };
  constexpr Game GAMES[] = {{"S1.DAT", 20, 0x2168},  {"S1J.DAT", 20, 0x2160},
                            {"S2.DAT", 40, 0x2782},  {"S2B.DAT", 25, 0x294E},
                            {"S3.DAT", 60, 0x8BF54}, {"S3K.DAT", 66, 0xA872C}};
  for (std::size_t row = 1; row <= 6; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(store.Games[row].LabelFile, GAMES[row - 1].label_file);
    EXPECT_EQ(store.Games[row].EntryCount, GAMES[row - 1].entries);
    EXPECT_EQ(NumericValue("&H" + store.Games[row].TableOffset), GAMES[row - 1].offset);
  }
}

TEST(PaletteStore, SelectedCellFollowsTheSelectionAndRefusesOutsideIndexes)
{
  PaletteStore store;
  store.Entries[3].Slot = 12;
  store.SelectedEntry = 3;
  PaletteColor* cell = SelectedCell(store, 2, 5);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell, &store.Slots[12][2][5]);

  store.Entries[3].Slot = 7; // looked up afresh on every call
  EXPECT_EQ(SelectedCell(store, 2, 5), &store.Slots[7][2][5]);

  EXPECT_EQ(SelectedCell(store, 5, 0), nullptr);
  EXPECT_EQ(SelectedCell(store, -1, 0), nullptr);
  EXPECT_EQ(SelectedCell(store, 1, 16), nullptr);
  EXPECT_EQ(SelectedCell(store, 1, -1), nullptr);
  store.Entries[3].Slot = 200;
  EXPECT_EQ(SelectedCell(store, 1, 0), nullptr);
  store.SelectedEntry = 101;
  EXPECT_EQ(SelectedSlot(store), 0);
  EXPECT_EQ(SelectedCell(store, 1, 0), nullptr);
  store.GameType = 7;
  EXPECT_EQ(CurrentGame(store), nullptr);
}

} // namespace
