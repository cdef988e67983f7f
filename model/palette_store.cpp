#include "model/palette_store.h"

void InitTables(PaletteStore& store)
{
  struct Row
  {
    const char* label_file;
    std::uint8_t entry_count;
    const char* table_offset;
  };
  static constexpr Row GAME_TABLE[] = {
      {"S1.DAT", 20, "2168"},  {"S1J.DAT", 20, "2160"}, {"S2.DAT", 40, "2782"},
      {"S2B.DAT", 25, "294E"}, {"S3.DAT", 60, "8BF54"}, {"S3K.DAT", 66, "A872C"},
  };
  std::size_t row = 1;
  for (const Row& game : GAME_TABLE) {
    store.Games[row].LabelFile = game.label_file;
    store.Games[row].EntryCount = game.entry_count;
    store.Games[row].TableOffset = game.table_offset;
    ++row;
  }
  // Level 7 shows as 224, not 255: the console's DAC steps are even.
  for (std::size_t level = 0; level < store.Levels.size(); ++level)
    store.Levels[level] = static_cast<std::int32_t>(32 * level);
}

const GameInfo* CurrentGame(const PaletteStore& store)
{
  if (store.GameType >= store.Games.size())
    return nullptr;
  return &store.Games[store.GameType];
}

const PaletteEntry* SelectedEntryRow(const PaletteStore& store)
{
  if (store.SelectedEntry >= store.Entries.size())
    return nullptr;
  return &store.Entries[store.SelectedEntry];
}

std::uint8_t SelectedSlot(const PaletteStore& store)
{
  const PaletteEntry* entry = SelectedEntryRow(store);
  return entry ? entry->Slot : 0;
}

const PaletteColor* SlotCell(const PaletteStore& store, std::size_t slot, std::size_t line,
                             std::size_t color)
{
  if (slot >= SLOT_COUNT || line >= LINE_ROWS || color >= COLORS_PER_LINE)
    return nullptr;
  return &store.Slots[slot][line][color];
}

PaletteColor* SlotCell(PaletteStore& store, std::size_t slot, std::size_t line, std::size_t color)
{
  return const_cast<PaletteColor*>(
      SlotCell(static_cast<const PaletteStore&>(store), slot, line, color));
}

const PaletteColor* SelectedCell(const PaletteStore& store, int line, int color)
{
  if (line < 0 || color < 0 || SelectedEntryRow(store) == nullptr)
    return nullptr;
  return SlotCell(store, SelectedSlot(store), static_cast<std::size_t>(line),
                  static_cast<std::size_t>(color));
}

PaletteColor* SelectedCell(PaletteStore& store, int line, int color)
{
  return const_cast<PaletteColor*>(
      SelectedCell(static_cast<const PaletteStore&>(store), line, color));
}
