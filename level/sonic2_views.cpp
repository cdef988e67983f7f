// Which acts and screens each palette entry of Sonic 2 and its prototype paints. The zone
// palettes fill screen lines 2-4 from their own lines 1-3; line 1 is the character palette the
// level loads beside them. Below an act's water line all four lines come from the underwater
// palette.

#include "level/sonic2_views.h"

#include <span>

#include "level/level_games.h"

namespace {

constexpr std::uint8_t CHARACTER_ENTRY = 4;
constexpr std::uint8_t NO_WATER = 0;

// One act a zone entry paints; `water` is the act's underwater entry where it has water.
struct ActRow
{
  std::uint8_t entry;
  std::uint8_t zone;
  std::uint8_t act;
  const char* name;
  std::uint8_t water = NO_WATER;
};

constexpr ActRow FINAL_ACTS[] = {
    {5, 0x0, 0, "Emerald Hill Zone act 1"},
    {5, 0x0, 1, "Emerald Hill Zone act 2"},
    {9, 0x4, 0, "Metropolis Zone act 1"},
    {9, 0x4, 1, "Metropolis Zone act 2"},
    {9, 0x5, 0, "Metropolis Zone act 3"},
    {11, 0x6, 0, "Wing Fortress Zone"},
    {12, 0x7, 0, "Hill Top Zone act 1"},
    {12, 0x7, 1, "Hill Top Zone act 2"},
    {15, 0xA, 0, "Oil Ocean Zone act 1"},
    {15, 0xA, 1, "Oil Ocean Zone act 2"},
    {16, 0xB, 0, "Mystic Cave Zone act 1"},
    {16, 0xB, 1, "Mystic Cave Zone act 2"},
    {17, 0xC, 0, "Casino Night Zone act 1"},
    {17, 0xC, 1, "Casino Night Zone act 2"},
    {18, 0xD, 0, "Chemical Plant Zone act 1"},
    {18, 0xD, 1, "Chemical Plant Zone act 2", 23},
    {19, 0xE, 0, "Death Egg Zone"},
    {20, 0xF, 0, "Aquatic Ruin Zone act 1", 24},
    {20, 0xF, 1, "Aquatic Ruin Zone act 2", 24},
    {21, 0x10, 0, "Sky Chase Zone"},
};

// The prototype, as its level select offers the zones: their early names; Casino Night act 2
// forces palette id 0A (entry 11) whatever the table says.
constexpr ActRow PROTOTYPE_ACTS[] = {
    {5, 0x0, 0, "Green Hill Zone act 1"},
    {5, 0x0, 1, "Green Hill Zone act 2"},
    {7, 0x2, 0, "Wood Zone act 1"},
    {7, 0x2, 1, "Wood Zone act 2"},
    {9, 0x4, 0, "Metropolis Zone act 1"},
    {9, 0x4, 1, "Metropolis Zone act 2"},
    {9, 0x5, 0, "Metropolis Zone act 3"},
    {12, 0x7, 0, "Hill Top Zone act 1"},
    {12, 0x7, 1, "Hill Top Zone act 2"},
    {13, 0x8, 0, "Hidden Palace Zone act 1", 22},
    {13, 0x8, 1, "Hidden Palace Zone act 2", 22},
    {15, 0xA, 0, "Oil Ocean Zone act 1"},
    {15, 0xA, 1, "Oil Ocean Zone act 2"},
    {16, 0xB, 0, "Dust Hill Zone act 1"},
    {16, 0xB, 1, "Dust Hill Zone act 2"},
    {17, 0xC, 0, "Casino Night Zone act 1"},
    {11, 0xC, 1, "Casino Night Zone act 2"},
    {18, 0xD, 0, "Chemical Plant Zone act 1"},
    {18, 0xD, 1, "Chemical Plant Zone act 2", 23},
    {19, 0xE, 0, "Genocide City Zone act 1"},
    {19, 0xE, 1, "Genocide City Zone act 2"},
    {20, 0xF, 0, "Neo Green Hill Zone act 1", 24},
    {20, 0xF, 1, "Neo Green Hill Zone act 2", 24},
    {21, 0x10, 0, "Death Egg Zone act 1"},
    {21, 0x10, 1, "Death Egg Zone act 2"},
};

// Entries no code loads that hold the same colors as an entry the game does load: drawn as
// that entry, with the sentence that says why.
struct Alias
{
  std::uint8_t entry;
  std::uint8_t same_as;
  const char* why;
};

constexpr Alias FINAL_ALIASES[] = {
    {6, 5, "zone 1, whose palette slot it fills, is in no level select and no level leads to it"},
    {8, 5, "zone 3, whose palette slot it fills, is in no level select and no level leads to it"},
    {14, 5, "zone 9, whose palette slot it fills, is in no level select and no level leads to it"},
    {10, 9, "no code or table names it (Metropolis act 3 loads entry 9)"},
};

constexpr Alias PROTOTYPE_ALIASES[] = {
    {6, 5,
     "Ocean Wind Zone (zone 1), whose palette slot it fills, is in no level select and no level "
     "leads to it"},
    {8, 5,
     "Sand Shower Zone (zone 3), whose palette slot it fills, is in no level select and no level "
     "leads to it"},
    {14, 5,
     "Rock World Zone (zone 9), whose palette slot it fills, is in no level select and no level "
     "leads to it"},
    {10, 9, "no code or table names it (Metropolis act 3 loads entry 9)"},
};

// Entries no code loads, whose colors no art of the game shows.
struct Leftover
{
  std::uint8_t entry;
  const char* why;
};

constexpr Leftover FINAL_LEFTOVERS[] = {
    {3, "is a level select palette left from an earlier build: no code of the game loads it (the "
        "game's menus use entry 39)."},
    {7, "is Wood Zone's palette, which the game never loads: Wood Zone is in no level select and "
        "no level leads to it, and the game has no Wood Zone art (its table rows name Emerald "
        "Hill's)."},
    {13, "is Hidden Palace Zone's palette, which the game never loads: the game has no Hidden "
         "Palace art, blocks or chunks (their table rows point at the file that follows) and no "
         "level or menu leads to the zone."},
    {22, "is Hidden Palace Zone's underwater palette, which the game never loads: the game has "
         "no Hidden Palace art, blocks or chunks and no level or menu leads to the zone."},
};

constexpr Leftover PROTOTYPE_LEFTOVERS[] = {
    {25, "is the special stage's palette, which the game never loads: its special stage code "
         "(Sonic 1's) loads palette id 16h, which in this game's table is entry 23, Chemical "
         "Plant Zone's underwater palette."},
};

constexpr LineSource NONE{};

EntryView MakeAct(const ActRow& row, std::uint8_t asked)
{
  EntryView act;
  act.Name = row.name;
  act.Kind = ViewKind::Act;
  act.Entry = asked;
  act.Zone = row.zone;
  act.Act = row.act;
  act.Slot = static_cast<std::uint16_t>(row.zone * 2 + row.act);
  act.Lines[0] = {CHARACTER_ENTRY, 1};
  for (std::uint8_t line = 1; line < 4; ++line)
    act.Lines[line] = {row.entry, line};
  if (row.water != NO_WATER) {
    for (std::uint8_t line = 0; line < 4; ++line)
      act.Underwater[line] = {row.water, static_cast<std::uint8_t>(line + 1)};
  }
  return act;
}

EntryView MakeScreen(std::uint8_t asked, Sonic2Screen screen, std::string name, ScreenLines lines,
                     std::string note = {})
{
  EntryView view;
  view.Name = std::move(name);
  view.Kind = ViewKind::Screen;
  view.Entry = asked;
  view.Slot = static_cast<std::uint16_t>(screen);
  view.Lines = lines;
  view.Note = std::move(note);
  return view;
}

ScreenLines AllFour(std::uint8_t entry)
{
  return {LineSource{entry, 1}, LineSource{entry, 2}, LineSource{entry, 3}, LineSource{entry, 4}};
}

std::string EntryName(const PaletteStore& store, std::uint8_t entry)
{
  std::string text = "Entry " + std::to_string(entry);
  if (entry < store.Entries.size() && !store.Entries[entry].Name.empty())
    text += " (" + store.Entries[entry].Name + ")";
  return text;
}

constexpr const char* HALF_PIPE_NOTE =
    "Sonic 2 builds the half-pipe by code frame by frame; below the background (plane B, "
    "unscrolled) is the art it draws it from, in line 4, the track's colors.";

// The final game's special stage with `track` (28-37) in line 4.
EntryView SpecialStage(std::uint8_t asked, std::uint8_t track, std::string name)
{
  return MakeScreen(asked, Sonic2Screen::SpecialStage, std::move(name),
                    {LineSource{25, 1}, LineSource{25, 2}, LineSource{25, 3}, LineSource{track, 1}},
                    HALF_PIPE_NOTE);
}

constexpr const char* BOSS_NOTE =
    "The arena at the top left of the limits the boss's code locks the camera in, line 2 in the "
    "boss's colors as the game loads them there; below it, the boss's art as a tile sheet, each "
    "piece in the line its sprites draw it in.";

// A boss arena: line 2 from the boss's entry, which the game loads over the zone's line 2 when
// the arena locks.
EntryView Boss(std::uint8_t asked, Sonic2Screen screen, std::uint8_t zone_entry, std::string name,
               std::string note)
{
  return MakeScreen(asked, screen, std::move(name),
                    {LineSource{CHARACTER_ENTRY, 1}, LineSource{asked, 1},
                     LineSource{zone_entry, 2}, LineSource{zone_entry, 3}},
                    std::move(note));
}

std::vector<EntryView> FinalScreens(std::uint8_t entry)
{
  std::vector<EntryView> views;
  switch (entry) {
  case 1:
    views.push_back(MakeScreen(
        entry, Sonic2Screen::SegaSteady, "SEGA screen",
        {NONE, LineSource{1, 2}, LineSource{1, 3}, LineSource{1, 4}},
        "As the screen stays after Sonic's run: its wipe leaves line 1 in colors of the game's "
        "own code, not this entry's line 1 (all white, the screen's first frame). Nothing else "
        "shows on this frame."));
    views.push_back(MakeScreen(
        entry, Sonic2Screen::SegaWipe, "SEGA screen, as Sonic runs across it", AllFour(1),
        "In this entry's own colors, as the screen starts: the logo (line 1) still all white, "
        "the streaks Sonic leaves (plane A, line 2) at their place when his run ends. Below: "
        "the art of the giant Sonic, which the code enlarges from his sprite (line 3)."));
    break;
  case 2:
    views.push_back(MakeScreen(
        entry, Sonic2Screen::Title, "Title screen", {NONE, LineSource{2, 1}, NONE, NONE},
        "Lines 1, 3 and 4 are not this entry's: the title's code loads them from palettes of "
        "its own (Sonic, the background, the emblem). This entry colors Tails and the stars "
        "(sprites): below the screen, their art in line 2."));
    break;
  case 25:
    views.push_back(SpecialStage(entry, 28, "Special Stage 1"));
    break;
  case 26:
    views.push_back(
        Boss(entry, Sonic2Screen::MysticCaveBoss, 16, "Mystic Cave Zone act 2 boss", BOSS_NOTE));
    break;
  case 27:
    views.push_back(
        Boss(entry, Sonic2Screen::CasinoNightBoss, 17, "Casino Night Zone act 2 boss", BOSS_NOTE));
    break;
  case 38:
    views.push_back(
        Boss(entry, Sonic2Screen::OilOceanBoss, 15, "Oil Ocean Zone act 2 boss", BOSS_NOTE));
    break;
  case 39:
    views.push_back(MakeScreen(entry, Sonic2Screen::Options, "Options menu", AllFour(39)));
    views.push_back(MakeScreen(
        entry, Sonic2Screen::LevelSelect, "Level select",
        {LineSource{39, 1}, LineSource{39, 2}, NONE, LineSource{39, 4}},
        "Line 3 is not this entry's: the level select loads the selected zone's icon palette "
        "from its own table there (Emerald Hill's, the first selection)."));
    views.push_back(MakeScreen(
        entry, Sonic2Screen::ZoneSelect2P, "2-player zone select",
        {LineSource{39, 1}, LineSource{39, 2}, NONE, LineSource{39, 4}},
        "Line 3 is not this entry's: the zone select loads the selected zone's icon palette from "
        "its own table there (Emerald Hill's, the first selection)."));
    views.push_back(MakeScreen(
        entry, Sonic2Screen::Results2P, "2-player results", AllFour(39),
        "The act results' map as it stands before the code writes the zone's name and the "
        "players' figures into it."));
    break;
  case 40:
    views.push_back(MakeScreen(
        entry, Sonic2Screen::SpecialResults, "Special Stage results", AllFour(40),
        "The results screen has no plane maps: it is the backdrop (line 1 color 0) and sprites. "
        "Shown: its art as tile sheets, in the lines its sprites use."));
    break;
  default:
    if (entry >= 28 && entry <= 34) {
      const int stage = entry - 27;
      views.push_back(SpecialStage(entry, entry, "Special Stage " + std::to_string(stage)));
      if (entry == 28)
        views.push_back(MakeScreen(
            entry, Sonic2Screen::Continue, "Continue screen",
            {LineSource{4, 1}, NONE, NONE, LineSource{28, 1}},
            "The continue screen loads this entry into line 4, but nothing on it uses line 4: it "
            "is all sprites in lines 1 and 2 (line 2 keeps the colors of the level played last). "
            "Shown: its art as tile sheets in their lines."));
    } else if (entry >= 35 && entry <= 37) {
      const int stage = entry - 34;
      views.push_back(SpecialStage(entry, entry,
                                   "2-player Special Stage " + std::to_string(stage) + " (stage " +
                                       std::to_string(stage + 4) + "'s track)"));
    }
    break;
  }
  return views;
}

std::vector<EntryView> PrototypeScreens(std::uint8_t entry)
{
  std::vector<EntryView> views;
  switch (entry) {
  case 1:
    views.push_back(MakeScreen(
        entry, Sonic2Screen::SegaSteady, "SEGA screen", AllFour(1),
        "As the screen stays after its shine: this entry is all white, and the code's palette "
        "cycle leaves colors of its own in line 1 (colors 2-6) and in lines 2-4 (colors 1-15), "
        "where the logo is; the white around it is this entry's."));
    break;
  case 2:
    views.push_back(MakeScreen(entry, Sonic2Screen::Title, "Title screen", AllFour(2),
                               "The planes only: Sonic and Tails over the emblem are sprites."));
    break;
  case 3:
    views.push_back(MakeScreen(entry, Sonic2Screen::LevelSelect, "Level select", AllFour(3)));
    break;
  default:
    break;
  }
  return views;
}

} // namespace

std::vector<EntryView> Sonic2Views(const PaletteStore& store, std::uint8_t entry,
                                   std::string* why_not)
{
  const bool prototype = FamilyOfGame(store.GameType) == LevelFamily::Sonic2Prototype;
  const auto refuse = [&](const std::string& sentence) {
    if (why_not != nullptr)
      *why_not = sentence;
    return std::vector<EntryView>{};
  };
  for (const Leftover& leftover :
       prototype ? std::span<const Leftover>(PROTOTYPE_LEFTOVERS) : std::span(FINAL_LEFTOVERS))
    if (leftover.entry == entry)
      return refuse(EntryName(store, entry) + " " + leftover.why);

  const std::span<const ActRow> rows =
      prototype ? std::span<const ActRow>(PROTOTYPE_ACTS) : std::span(FINAL_ACTS);
  std::vector<EntryView> views;
  std::string note;
  std::uint8_t colors_of = entry;
  for (const Alias& alias :
       prototype ? std::span<const Alias>(PROTOTYPE_ALIASES) : std::span(FINAL_ALIASES))
    if (alias.entry == entry) {
      colors_of = alias.same_as;
      note = "The game never loads entry " + std::to_string(entry) + ": " + alias.why +
             ". It holds the same colors as entry " + std::to_string(alias.same_as) +
             ", so it shows that entry's acts.";
    }

  if (entry == CHARACTER_ENTRY) {
    // The first act the game starts with, in the character palette.
    views.push_back(MakeAct(rows.front(), entry));
  } else {
    for (const ActRow& row : rows) {
      if (row.entry == colors_of) {
        EntryView act = MakeAct(row, entry);
        act.Note = note;
        views.push_back(std::move(act));
      } else if (row.water == entry) {
        EntryView act = MakeAct(row, entry);
        act.Name += " under water";
        act.Note = "Above the water line the act is in its zone's palettes; below it, in this "
                   "entry's. The view opens on the water line at its starting height (the act's "
                   "first frame is above the water).";
        if (prototype && entry == 23)
          act.Note += " The special stage loads this entry too (as Sonic 1's special stage "
                      "palette), but is not drawn: it is Sonic 1's stage left in, whose code "
                      "decodes the background from a pointer it never sets, so the game shows "
                      "noise there.";
        views.push_back(std::move(act));
      }
    }
  }
  const std::vector<EntryView> screens = prototype ? PrototypeScreens(entry) : FinalScreens(entry);
  views.insert(views.end(), screens.begin(), screens.end());
  if (views.empty())
    return refuse(EntryName(store, entry) +
                  " is no palette this game draws anything with: no act or screen of it takes its "
                  "colors.");
  return views;
}
