#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/edit_history.h"
#include "model/palette_store.h"

namespace {

using AllSlots = std::array<SlotColors, SLOT_COUNT>;

// A loaded game of three entries: 1 and 3 share slot 1 (same address), 2 has slot 2. Every
// cell holds a color of its own.
PaletteStore ThreeEntries()
{
  PaletteStore store;
  InitTables(store);
  store.GameType = 1;
  const char* names[] = {"", "Emerald Hill Zone", "Sonic", "Emerald Hill Zone (again)"};
  const std::uint8_t slots[] = {0, 1, 2, 1};
  for (std::size_t k = 1; k <= 3; ++k) {
    store.Entries[k].Name = names[k];
    store.Entries[k].Slot = slots[k];
    store.Entries[k].LineCount = 4;
  }
  for (std::size_t slot = 1; slot <= 2; ++slot)
    for (std::size_t line = 1; line < LINE_ROWS; ++line)
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        store.Slots[slot][line][color] = {static_cast<std::uint8_t>((slot + color) % 8),
                                          static_cast<std::uint8_t>((line * 3 + color) % 8),
                                          static_cast<std::uint8_t>((slot * 5 + color) % 8)};
  store.SelectedEntry = 1;
  return store;
}

// A store of `color` into (line, index) of `entry`, as the window makes it.
bool Store(EditHistory& history, PaletteStore& store, std::uint8_t entry, int line, int index,
           PaletteColor color)
{
  store.SelectedEntry = entry;
  return history.Record(store, EditKind::Store, line, index, [&] {
    if (PaletteColor* cell = SelectedCell(store, line, index))
      *cell = color;
  });
}

// A paste into `entry`: every cell of lines 1 to 4 from `seed`.
bool Paste(EditHistory& history, PaletteStore& store, std::uint8_t entry, int seed)
{
  store.SelectedEntry = entry;
  return history.Record(store, EditKind::Paste, 0, 0, [&] {
    for (int line = 1; line <= 4; ++line)
      for (int color = 0; color < 16; ++color)
        if (PaletteColor* cell = SelectedCell(store, line, color))
          *cell = {static_cast<std::uint8_t>((seed + color) % 8),
                   static_cast<std::uint8_t>((seed * line) % 8),
                   static_cast<std::uint8_t>((seed + line + color) % 8)};
  });
}

TEST(EditHistory, StepsUndoAndRedoInOrderToTheExactColors)
{
  PaletteStore store = ThreeEntries();
  EditHistory history;
  std::vector<AllSlots> states = {store.Slots};
  std::vector<std::uint8_t> entries;
  const auto step = [&](bool recorded, std::uint8_t entry) {
    ASSERT_TRUE(recorded);
    states.push_back(store.Slots);
    entries.push_back(entry);
  };
  step(Store(history, store, 1, 2, 5, {7, 0, 7}), 1);
  step(Paste(history, store, 2, 3), 2);
  step(Store(history, store, 3, 2, 5, {1, 2, 3}), 3); // the same cell again, through entry 3
  step(Store(history, store, 2, 4, 15, {0, 0, 0}), 2);
  step(Paste(history, store, 3, 6), 3);
  ASSERT_EQ(history.UndoCount(), 5u);
  EXPECT_EQ(history.RedoCount(), 0u);

  for (std::size_t k = entries.size(); k-- > 0;) {
    SCOPED_TRACE(k);
    ASSERT_NE(history.NextUndo(), nullptr);
    const EditStep* undone = history.Undo(store);
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->Entry, entries[k]);
    EXPECT_EQ(store.Slots, states[k]);
  }
  EXPECT_EQ(history.NextUndo(), nullptr);
  EXPECT_EQ(history.Undo(store), nullptr);
  EXPECT_EQ(store.Slots, states.front());
  EXPECT_EQ(history.RedoCount(), 5u);

  for (std::size_t k = 0; k < entries.size(); ++k) {
    SCOPED_TRACE(k);
    const EditStep* redone = history.Redo(store);
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->Entry, entries[k]);
    EXPECT_EQ(store.Slots, states[k + 1]);
  }
  EXPECT_EQ(history.Redo(store), nullptr);
  EXPECT_EQ(store.Slots, states.back());
}

TEST(EditHistory, AStoreThroughEntriesThatShareColorsIsOneStepForBoth)
{
  PaletteStore store = ThreeEntries();
  const PaletteColor before = store.Slots[1][3][4];
  EditHistory history;
  ASSERT_TRUE(Store(history, store, 3, 3, 4, {7, 7, 0}));
  ASSERT_EQ(history.UndoCount(), 1u);
  const EditStep& step = *history.NextUndo();
  ASSERT_EQ(step.Cells.size(), 1u);
  EXPECT_EQ(step.Cells[0].Slot, 1);
  for (const std::uint8_t entry : {std::uint8_t{1}, std::uint8_t{3}}) {
    store.SelectedEntry = entry;
    EXPECT_EQ(*SelectedCell(store, 3, 4), (PaletteColor{7, 7, 0}));
  }

  ASSERT_NE(history.Undo(store), nullptr);
  for (const std::uint8_t entry : {std::uint8_t{1}, std::uint8_t{3}}) {
    store.SelectedEntry = entry;
    EXPECT_EQ(*SelectedCell(store, 3, 4), before) << int{entry};
  }
  EXPECT_EQ(history.UndoCount(), 0u);
}

TEST(EditHistory, ANewStepDropsTheStepsUndone)
{
  PaletteStore store = ThreeEntries();
  EditHistory history;
  ASSERT_TRUE(Store(history, store, 1, 1, 0, {1, 1, 1}));
  ASSERT_TRUE(Store(history, store, 1, 1, 1, {2, 2, 2}));
  ASSERT_TRUE(Store(history, store, 1, 1, 2, {3, 3, 3}));
  history.Undo(store);
  history.Undo(store);
  ASSERT_EQ(history.RedoCount(), 2u);
  const std::size_t held = history.BytesHeld();

  ASSERT_TRUE(Paste(history, store, 2, 1));
  EXPECT_EQ(history.RedoCount(), 0u);
  EXPECT_EQ(history.NextRedo(), nullptr);
  EXPECT_EQ(history.UndoCount(), 2u);
  EXPECT_EQ(history.NextUndo()->Kind, EditKind::Paste);
  EXPECT_GT(history.BytesHeld(), held); // the paste's cells, less the two stores dropped
  history.Undo(store);
  history.Undo(store);
  EXPECT_EQ(store.Slots, ThreeEntries().Slots);
}

TEST(EditHistory, NothingIsRecordedWithoutAChangeOrAGame)
{
  struct Case
  {
    const char* what;
    std::uint8_t game;
    bool same_color;
  };
  for (const Case c : {Case{"a store of the color the cell holds", 1, true},
                       Case{"a store before any image is loaded", 0, false}}) {
    SCOPED_TRACE(c.what);
    PaletteStore store = ThreeEntries();
    store.GameType = c.game;
    const PaletteColor color = c.same_color ? store.Slots[1][2][3] : PaletteColor{7, 7, 7};
    EditHistory history;
    EXPECT_FALSE(Store(history, store, 1, 2, 3, color));
    EXPECT_EQ(store.Slots[1][2][3], color); // the edit itself ran
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_EQ(history.BytesHeld(), 0u);
  }
}

TEST(EditHistory, TheOldestStepsGiveWayPastTheBudget)
{
  // Room for about ten stores of one cell.
  PaletteStore probe = ThreeEntries();
  EditHistory measure;
  Store(measure, probe, 1, 1, 0, {7, 7, 7});
  const std::size_t one_store = measure.BytesHeld();
  ASSERT_GT(one_store, 0u);

  PaletteStore store = ThreeEntries();
  EditHistory history(10 * one_store);
  std::vector<AllSlots> states = {store.Slots};
  for (int k = 0; k < 25; ++k) {
    const int line = 1 + k % 4;
    const int color = k % 16;
    PaletteColor other =
        store.Slots[2][static_cast<std::size_t>(line)][static_cast<std::size_t>(color)];
    other.Green = static_cast<std::uint8_t>((other.Green + 1) % 8);
    ASSERT_TRUE(Store(history, store, 2, line, color, other));
    states.push_back(store.Slots);
    ASSERT_LE(history.BytesHeld(), 10 * one_store);
  }
  ASSERT_EQ(history.UndoCount(), 10u);
  while (history.Undo(store) != nullptr) {
  }
  EXPECT_EQ(store.Slots, states[15]); // the state before the oldest step kept

  // A step larger than the whole budget still stays, alone.
  EditHistory tiny(1);
  ASSERT_TRUE(Paste(tiny, store, 1, 5));
  ASSERT_TRUE(Paste(tiny, store, 1, 2));
  EXPECT_EQ(tiny.UndoCount(), 1u);
  EXPECT_EQ(tiny.NextUndo()->Cells.size(), 64u);
}

TEST(EditHistory, ClearForgetsEveryStep)
{
  PaletteStore store = ThreeEntries();
  EditHistory history;
  Store(history, store, 1, 1, 0, {7, 7, 7});
  Store(history, store, 1, 1, 1, {7, 7, 7});
  history.Undo(store);
  history.Clear();
  EXPECT_EQ(history.UndoCount(), 0u);
  EXPECT_EQ(history.RedoCount(), 0u);
  EXPECT_EQ(history.BytesHeld(), 0u);
  EXPECT_EQ(history.Undo(store), nullptr);
  EXPECT_EQ(history.Redo(store), nullptr);
}

TEST(EditHistory, DescriptionsNameTheKindTheEntryAndTheSwatch)
{
  PaletteStore store = ThreeEntries();
  store.Entries[2].Name = "   ";
  struct Case
  {
    EditKind kind;
    std::uint8_t entry, line, color;
    const char* text;
  };
  const Case cases[] = {
      {EditKind::Store, 1, 2, 5, "store into Emerald Hill Zone line 2 color 5"},
      {EditKind::Store, 3, 4, 15, "store into Emerald Hill Zone (again) line 4 color 15"},
      {EditKind::Paste, 1, 0, 0, "paste into Emerald Hill Zone"},
      {EditKind::Store, 2, 1, 0, "store into palette 2 line 1 color 0"}, // a blank name
      {EditKind::Paste, 2, 0, 0, "paste into palette 2"},
  };
  for (const Case& c : cases) {
    EditStep step;
    step.Kind = c.kind;
    step.Entry = c.entry;
    step.Line = c.line;
    step.Color = c.color;
    EXPECT_EQ(StepDescription(store, step), c.text);
  }
}

} // namespace
