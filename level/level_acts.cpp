// Which acts each palette entry paints, game by game. The zone palettes fill screen lines
// 2-4 from their own lines 1-3; line 1 is the character palette the level loads beside them.

#include <algorithm>
#include <span>

#include "level/level_games.h"
#include "level/level_picture.h"

namespace {

// One act a zone entry paints. `slot` is the row of the game's level tables (Sonic 1:
// zone*4+act; the others: zone*2+act, or the load block AIZ1 substitutes).
struct ActRow
{
  std::uint8_t entry;
  std::uint8_t zone;
  std::uint8_t act;
  std::uint16_t slot;
  const char* name;
  bool knuckles = false;   // drawn from Knuckles' start, line 1 from his palette
  bool four_lines = false; // the entry fills lines 1-4 itself
};

constexpr std::uint16_t S1(std::uint8_t zone, std::uint8_t act)
{
  return static_cast<std::uint16_t>(zone * 4 + act);
}
constexpr std::uint16_t S2(std::uint8_t zone, std::uint8_t act)
{
  return static_cast<std::uint16_t>(zone * 2 + act);
}

// Sonic 1, both revisions: the level header's palette id, and the overrides in code for
// Scrap Brain act 3 (stored as Labyrinth act 4), Scrap Brain act 2 and Final Zone.
constexpr ActRow SONIC1_ACTS[] = {
    {5, 0, 0, S1(0, 0), "Green Hill Zone act 1"},
    {5, 0, 1, S1(0, 1), "Green Hill Zone act 2"},
    {5, 0, 2, S1(0, 2), "Green Hill Zone act 3"},
    {6, 1, 0, S1(1, 0), "Labyrinth Zone act 1"},
    {6, 1, 1, S1(1, 1), "Labyrinth Zone act 2"},
    {6, 1, 2, S1(1, 2), "Labyrinth Zone act 3"},
    {7, 2, 0, S1(2, 0), "Marble Zone act 1"},
    {7, 2, 1, S1(2, 1), "Marble Zone act 2"},
    {7, 2, 2, S1(2, 2), "Marble Zone act 3"},
    {8, 3, 0, S1(3, 0), "Star Light Zone act 1"},
    {8, 3, 1, S1(3, 1), "Star Light Zone act 2"},
    {8, 3, 2, S1(3, 2), "Star Light Zone act 3"},
    {9, 4, 0, S1(4, 0), "Spring Yard Zone act 1"},
    {9, 4, 1, S1(4, 1), "Spring Yard Zone act 2"},
    {9, 4, 2, S1(4, 2), "Spring Yard Zone act 3"},
    {10, 5, 0, S1(5, 0), "Scrap Brain Zone act 1"},
    {15, 5, 1, S1(5, 1), "Scrap Brain Zone act 2"},
    {13, 1, 3, S1(1, 3), "Scrap Brain Zone act 3"},
    {15, 5, 2, S1(5, 2), "Final Zone"},
    {20, 6, 0, S1(6, 0), "Ending act 1", false, true},
    {20, 6, 1, S1(6, 1), "Ending act 2", false, true},
};

constexpr ActRow SONIC2_ACTS[] = {
    {5, 0x0, 0, S2(0x0, 0), "Emerald Hill Zone act 1"},
    {5, 0x0, 1, S2(0x0, 1), "Emerald Hill Zone act 2"},
    {6, 0x1, 0, S2(0x1, 0), "Zone 1 (unused)"},
    {7, 0x2, 0, S2(0x2, 0), "Wood Zone (unused)"},
    {8, 0x3, 0, S2(0x3, 0), "Zone 3 (unused)"},
    {9, 0x4, 0, S2(0x4, 0), "Metropolis Zone act 1"},
    {9, 0x4, 1, S2(0x4, 1), "Metropolis Zone act 2"},
    {9, 0x5, 0, S2(0x5, 0), "Metropolis Zone act 3"},
    // Entry 10 holds the same colors as entry 9.
    {10, 0x4, 0, S2(0x4, 0), "Metropolis Zone act 1"},
    {10, 0x4, 1, S2(0x4, 1), "Metropolis Zone act 2"},
    {10, 0x5, 0, S2(0x5, 0), "Metropolis Zone act 3"},
    {11, 0x6, 0, S2(0x6, 0), "Wing Fortress Zone"},
    {12, 0x7, 0, S2(0x7, 0), "Hill Top Zone act 1"},
    {12, 0x7, 1, S2(0x7, 1), "Hill Top Zone act 2"},
    {13, 0x8, 0, S2(0x8, 0), "Hidden Palace Zone (unused)"},
    {14, 0x9, 0, S2(0x9, 0), "Zone 9 (unused)"},
    {15, 0xA, 0, S2(0xA, 0), "Oil Ocean Zone act 1"},
    {15, 0xA, 1, S2(0xA, 1), "Oil Ocean Zone act 2"},
    {16, 0xB, 0, S2(0xB, 0), "Mystic Cave Zone act 1"},
    {16, 0xB, 1, S2(0xB, 1), "Mystic Cave Zone act 2"},
    {17, 0xC, 0, S2(0xC, 0), "Casino Night Zone act 1"},
    {17, 0xC, 1, S2(0xC, 1), "Casino Night Zone act 2"},
    {18, 0xD, 0, S2(0xD, 0), "Chemical Plant Zone act 1"},
    {18, 0xD, 1, S2(0xD, 1), "Chemical Plant Zone act 2"},
    {19, 0xE, 0, S2(0xE, 0), "Death Egg Zone"},
    {20, 0xF, 0, S2(0xF, 0), "Aquatic Ruin Zone act 1"},
    {20, 0xF, 1, S2(0xF, 1), "Aquatic Ruin Zone act 2"},
    {21, 0x10, 0, S2(0x10, 0), "Sky Chase Zone"},
};

// The prototype: the same zone ids under their early names; Casino Night act 2 forces
// palette id 0A (entry 11) whatever the table says.
constexpr ActRow PROTOTYPE_ACTS[] = {
    {5, 0x0, 0, S2(0x0, 0), "Green Hill Zone act 1"},
    {5, 0x0, 1, S2(0x0, 1), "Green Hill Zone act 2"},
    {6, 0x1, 0, S2(0x1, 0), "Ocean Wind Zone"},
    {7, 0x2, 0, S2(0x2, 0), "Wood Zone"},
    {8, 0x3, 0, S2(0x3, 0), "Sand Shower Zone"},
    {9, 0x4, 0, S2(0x4, 0), "Metropolis Zone act 1"},
    {9, 0x4, 1, S2(0x4, 1), "Metropolis Zone act 2"},
    {9, 0x5, 0, S2(0x5, 0), "Metropolis Zone act 3"},
    {11, 0x6, 0, S2(0x6, 0), "Blue Lake Zone"},
    {11, 0xC, 1, S2(0xC, 1), "Casino Night Zone act 2"},
    {12, 0x7, 0, S2(0x7, 0), "Hill Top Zone act 1"},
    {12, 0x7, 1, S2(0x7, 1), "Hill Top Zone act 2"},
    {13, 0x8, 0, S2(0x8, 0), "Hidden Palace Zone"},
    {14, 0x9, 0, S2(0x9, 0), "Rock World Zone"},
    {15, 0xA, 0, S2(0xA, 0), "Oil Ocean Zone act 1"},
    {15, 0xA, 1, S2(0xA, 1), "Oil Ocean Zone act 2"},
    {16, 0xB, 0, S2(0xB, 0), "Dust Hill Zone act 1"},
    {16, 0xB, 1, S2(0xB, 1), "Dust Hill Zone act 2"},
    {17, 0xC, 0, S2(0xC, 0), "Casino Night Zone act 1"},
    {18, 0xD, 0, S2(0xD, 0), "Chemical Plant Zone act 1"},
    {18, 0xD, 1, S2(0xD, 1), "Chemical Plant Zone act 2"},
    {19, 0xE, 0, S2(0xE, 0), "Genocide City Zone"},
    {20, 0xF, 0, S2(0xF, 0), "Neo Green Hill Zone act 1"},
    {20, 0xF, 1, S2(0xF, 1), "Neo Green Hill Zone act 2"},
    {21, 0x10, 0, S2(0x10, 0), "Death Egg Zone"},
};

constexpr std::uint8_t CHARACTER_ENTRY = 4;
constexpr std::uint8_t KNUCKLES_ENTRY = 6;

EntryView MakeAct(const ActRow& row, std::uint8_t asked, std::uint8_t character)
{
  EntryView act;
  act.Name = row.name;
  act.Entry = asked;
  act.Zone = row.zone;
  act.Act = row.act;
  act.Slot = row.slot;
  act.Knuckles = row.knuckles || character == KNUCKLES_ENTRY;
  if (act.Knuckles)
    character = KNUCKLES_ENTRY;
  if (row.four_lines) {
    for (std::uint8_t line = 0; line < 4; ++line)
      act.Lines[line] = {row.entry, static_cast<std::uint8_t>(line + 1)};
  } else {
    act.Lines[0] = {character, 1};
    for (std::uint8_t line = 1; line < 4; ++line)
      act.Lines[line] = {row.entry, line};
  }
  if (act.Knuckles && row.entry != asked && asked == KNUCKLES_ENTRY)
    act.Name += " (Knuckles)";
  return act;
}

std::string EntryName(const PaletteStore& store, std::uint8_t entry)
{
  std::string text = "Entry " + std::to_string(entry);
  if (entry < store.Entries.size() && !store.Entries[entry].Name.empty())
    text += " (" + store.Entries[entry].Name + ")";
  return text;
}

} // namespace

std::vector<EntryView> ViewsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                    std::string* why_not)
{
  const auto refuse = [&](const std::string& sentence) {
    if (why_not != nullptr)
      *why_not = sentence;
    return std::vector<EntryView>{};
  };
  const LevelFamily family = FamilyOfGame(store.GameType);
  if (family == LevelFamily::None)
    return refuse("No game is loaded, so no level can be drawn.");
  const GameInfo* game = CurrentGame(store);
  if (entry == 0 || game == nullptr || entry > game->EntryCount)
    return refuse(EntryName(store, entry) + " is not an entry of this game.");

  if (family == LevelFamily::Sonic3K)
    return Sonic3KViewsOfEntry(store, entry, why_not);

  std::vector<const ActRow*> rows;
  const auto add = [&rows](std::span<const ActRow> table) {
    for (const ActRow& row : table)
      rows.push_back(&row);
  };
  switch (family) {
  case LevelFamily::Sonic1:
    add(SONIC1_ACTS);
    break;
  case LevelFamily::Sonic2:
    add(SONIC2_ACTS);
    break;
  case LevelFamily::Sonic2Prototype:
    add(PROTOTYPE_ACTS);
    break;
  case LevelFamily::Sonic3K:
  case LevelFamily::None:
    break;
  }

  std::vector<EntryView> acts;
  if (entry == CHARACTER_ENTRY) {
    // The first act the game starts with, in the character's palette.
    for (const ActRow* row : rows) {
      if (row->four_lines || row->knuckles)
        continue;
      acts.push_back(MakeAct(*row, entry, entry));
      break;
    }
  } else {
    for (const ActRow* row : rows) {
      if (row->entry == entry)
        acts.push_back(MakeAct(*row, entry, CHARACTER_ENTRY));
    }
  }
  if (!acts.empty())
    return acts;
  return refuse(EntryName(store, entry) +
                " is no level palette: no act of this game takes its colors for its level art.");
}
