// Which acts each palette entry paints, game by game. The zone palettes fill screen lines
// 2-4 from their own lines 1-3; line 1 is the character palette the level loads beside them.

#include <algorithm>
#include <span>

#include "level/level_games.h"
#include "level/level_picture.h"
#include "level/sonic1_views.h"
#include "level/sonic2_views.h"

namespace {

// One act a zone entry paints. `slot` is the row of the game's level tables (zone*2+act, or
// the load block AIZ1 substitutes); Sonic 1's views are level/sonic1_views.cpp's.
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

constexpr std::uint16_t S2(std::uint8_t zone, std::uint8_t act)
{
  return static_cast<std::uint16_t>(zone * 2 + act);
}

// Sonic 3's zones, in Sonic 3 and in the lock-on image alike. AIZ1 loads the intro set
// (slot 0) when Sonic starts it and the main set (slot 26, zone D act 0's load block) after
// the intro; both are zone 0 act 0 for the layout, start and size.
constexpr ActRow SONIC3_ZONE_ACTS[] = {
    {11, 0x0, 0, 0, "Angel Island Zone act 1 (intro)"},
    {43, 0x0, 0, AIZ1_MAIN_SLOT, "Angel Island Zone act 1"},
    {12, 0x0, 1, S2(0x0, 1), "Angel Island Zone act 2"},
    {13, 0x1, 0, S2(0x1, 0), "Hydrocity Zone act 1"},
    {14, 0x1, 1, S2(0x1, 1), "Hydrocity Zone act 2"},
    {15, 0x2, 0, S2(0x2, 0), "Marble Garden Zone act 1"},
    {16, 0x2, 1, S2(0x2, 1), "Marble Garden Zone act 2"},
    {17, 0x3, 0, S2(0x3, 0), "Carnival Night Zone act 1"},
    {18, 0x3, 1, S2(0x3, 1), "Carnival Night Zone act 2"},
    {21, 0x5, 0, S2(0x5, 0), "IceCap Zone act 1"},
    {22, 0x5, 1, S2(0x5, 1), "IceCap Zone act 2"},
    {23, 0x6, 0, S2(0x6, 0), "Launch Base Zone act 1"},
    {24, 0x6, 1, S2(0x6, 1), "Launch Base Zone act 2"},
    {39, 0xE, 0, S2(0xE, 0), "Azure Lake act 1"},
    {40, 0xE, 1, S2(0xE, 1), "Azure Lake act 2"},
    {41, 0xF, 0, S2(0xF, 0), "Balloon Park act 1"},
    {42, 0xF, 1, S2(0xF, 1), "Balloon Park act 2"},
    {53, 0x10, 0, S2(0x10, 0), "Desert Palace"},
    {54, 0x11, 0, S2(0x11, 0), "Chrome Gadget"},
    {55, 0x12, 0, S2(0x12, 0), "Endless Mine"},
    {52, 0x13, 0, S2(0x13, 0), "Gumball bonus stage"},
};

// The zones only Sonic & Knuckles has (placeholders in Sonic 3's tables), in the order the
// Sonic & Knuckles cartridge plays them.
constexpr ActRow SK_ZONE_ACTS[] = {
    {25, 0x7, 0, S2(0x7, 0), "Mushroom Hill Zone act 1"},
    {26, 0x7, 1, S2(0x7, 1), "Mushroom Hill Zone act 2"},
    {19, 0x4, 0, S2(0x4, 0), "Flying Battery Zone act 1"},
    {20, 0x4, 1, S2(0x4, 1), "Flying Battery Zone act 2"},
    {27, 0x8, 0, S2(0x8, 0), "Sandopolis Zone act 1"},
    {28, 0x8, 1, S2(0x8, 1), "Sandopolis Zone act 2"},
    {29, 0x9, 0, S2(0x9, 0), "Lava Reef Zone act 1"},
    {30, 0x9, 1, S2(0x9, 1), "Lava Reef Zone act 2"},
    {31, 0xA, 0, S2(0xA, 0), "Sky Sanctuary Zone"},
    {32, 0xA, 1, S2(0xA, 1), "Sky Sanctuary Zone (Knuckles)", true},
    {33, 0xB, 0, S2(0xB, 0), "Death Egg Zone act 1"},
    {34, 0xB, 1, S2(0xB, 1), "Death Egg Zone act 2"},
    {35, 0xC, 0, S2(0xC, 0), "The Doomsday Zone"},
    {36, 0xC, 0, S2(0xC, 0), "The Doomsday Zone"},
    {38, 0xD, 1, S2(0xD, 1), "Angel Island Zone (ending)"},
    {56, 0x14, 0, S2(0x14, 0), "Glowing Spheres bonus stage"},
    {57, 0x15, 0, S2(0x15, 0), "Slot Machine bonus stage"},
    {63, 0x16, 0, S2(0x16, 0), "Lava Reef Zone boss"},
    {64, 0x16, 1, S2(0x16, 1), "Hidden Palace Zone"},
    {65, 0x17, 0, S2(0x17, 0), "Death Egg Zone final boss"},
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

bool InSonic3Half(const ActRow& row)
{
  return std::find_if(std::begin(SONIC3_ZONE_ACTS), std::end(SONIC3_ZONE_ACTS),
                      [&](const ActRow& s3) { return &s3 == &row; }) != std::end(SONIC3_ZONE_ACTS);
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
  if (family == LevelFamily::Sonic1)
    return Sonic1Views(entry);

  std::vector<const ActRow*> rows;
  const auto add = [&rows](std::span<const ActRow> table) {
    for (const ActRow& row : table)
      rows.push_back(&row);
  };
  const bool sk = family == LevelFamily::Sonic3K && store.GameType == SK_GAME;
  // A Sonic & Knuckles image without Sonic 3 behind it: the Sonic 3 zones' data would be at
  // 200000 and above, which this image does not have.
  const bool sk_alone = sk && store.Loaded.Size.value_or(0) <= LOCK_ON_HALF;
  switch (family) {
  case LevelFamily::Sonic1: // answered above
    break;
  case LevelFamily::Sonic2:
  case LevelFamily::Sonic2Prototype:
    return Sonic2Views(store, entry, why_not);
  case LevelFamily::Sonic3K:
    add(SONIC3_ZONE_ACTS);
    if (sk)
      add(SK_ZONE_ACTS);
    break;
  case LevelFamily::None:
    break;
  }

  std::vector<EntryView> acts;
  bool s3_half_only = false;
  const bool character = entry == CHARACTER_ENTRY || (sk && entry == KNUCKLES_ENTRY);
  if (character) {
    // The first act the game starts with that this image can draw, in this character's palette.
    for (const ActRow* row : rows) {
      if (sk_alone && InSonic3Half(*row))
        continue;
      if (row->four_lines || row->knuckles)
        continue;
      // Knuckles skips the intro: he starts Angel Island on its main set.
      if (entry == KNUCKLES_ENTRY && row->zone == 0 && row->slot != AIZ1_MAIN_SLOT)
        continue;
      acts.push_back(MakeAct(*row, entry, entry));
      break;
    }
  } else {
    for (const ActRow* row : rows) {
      if (row->entry != entry)
        continue;
      if (sk_alone && InSonic3Half(*row)) {
        s3_half_only = true;
        continue;
      }
      acts.push_back(MakeAct(*row, entry, CHARACTER_ENTRY));
    }
  }
  if (!acts.empty())
    return acts;
  if (s3_half_only)
    return refuse(std::string(SONIC3_HALF_SENTENCE));
  if (store.GameType == SONIC3_GAME) {
    for (const ActRow& row : SK_ZONE_ACTS) {
      if (row.entry == entry)
        return refuse(EntryName(store, entry) +
                      " belongs to a zone that is only a placeholder in Sonic 3; its level is in "
                      "Sonic & Knuckles.");
    }
  }
  return refuse(EntryName(store, entry) +
                " is no level palette: no act of this game takes its colors for its level art.");
}
