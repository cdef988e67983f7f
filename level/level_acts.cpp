// Which views each palette entry paints: each game family answers from its own tables.

#include "level/level_games.h"
#include "level/level_picture.h"
#include "level/sonic1_views.h"
#include "level/sonic2_views.h"

namespace {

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
  switch (family) {
  case LevelFamily::Sonic1:
    return Sonic1Views(entry);
  case LevelFamily::Sonic2:
  case LevelFamily::Sonic2Prototype:
    return Sonic2Views(store, entry, why_not);
  case LevelFamily::Sonic3K:
    return Sonic3KViewsOfEntry(store, entry, why_not);
  case LevelFamily::None:
    break;
  }
  return refuse("No game is loaded, so no level can be drawn.");
}
