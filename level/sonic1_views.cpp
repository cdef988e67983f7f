// What each palette entry of Sonic 1 paints. The zone palettes fill screen lines 2-4 from their
// own lines 1-3 and Sonic's palette (entry 4) fills line 1; Labyrinth's acts and Scrap Brain
// act 3 switch to the underwater palettes below the water line; the other entries belong to
// the game's own screens.

#include "level/sonic1_views.h"

#include <string>
#include <utility>

namespace {

constexpr std::uint8_t SONIC = 4;
constexpr std::uint8_t LZ_WATER = 12;
constexpr std::uint8_t SBZ3_WATER = 14;
constexpr std::uint8_t SONIC_LZ_WATER = 16;
constexpr std::uint8_t SONIC_SBZ3_WATER = 17;
constexpr std::uint8_t ENDING = 20;

struct ActRow
{
  std::uint8_t entry; // the zone's palette: the level header's, or the override in code
  std::uint8_t zone;
  std::uint8_t act;
  const char* name;
  std::uint8_t underwater = 0; // the zone's underwater palette, for an act with water
  const char* water_note = nullptr;
};

constexpr const char* WATER_BELOW_START =
    "Opens where the water line is in view, lower than where the act starts.";

// The level header's palette id, and the overrides in code for Scrap Brain act 3 (stored as
// Labyrinth act 4), Scrap Brain act 2 and Final Zone. The ending's acts are below.
constexpr ActRow ACTS[] = {
    {5, 0, 0, "Green Hill Zone act 1"},
    {5, 0, 1, "Green Hill Zone act 2"},
    {5, 0, 2, "Green Hill Zone act 3"},
    {6, 1, 0, "Labyrinth Zone act 1", LZ_WATER},
    {6, 1, 1, "Labyrinth Zone act 2", LZ_WATER, WATER_BELOW_START},
    {6, 1, 2, "Labyrinth Zone act 3", LZ_WATER,
     "In the game this act's water starts at row 2304, below the act's last row, so no part of "
     "it is under water until the water rises further on."},
    {7, 2, 0, "Marble Zone act 1"},
    {7, 2, 1, "Marble Zone act 2"},
    {7, 2, 2, "Marble Zone act 3"},
    {8, 3, 0, "Star Light Zone act 1"},
    {8, 3, 1, "Star Light Zone act 2"},
    {8, 3, 2, "Star Light Zone act 3"},
    {9, 4, 0, "Spring Yard Zone act 1"},
    {9, 4, 1, "Spring Yard Zone act 2"},
    {9, 4, 2, "Spring Yard Zone act 3"},
    {10, 5, 0, "Scrap Brain Zone act 1"},
    {15, 5, 1, "Scrap Brain Zone act 2"},
    {13, 1, 3, "Scrap Brain Zone act 3", SBZ3_WATER, WATER_BELOW_START},
    {15, 5, 2, "Final Zone"},
};

constexpr const char* UNDERWATER_LINE1_NOTE =
    "Line 1 of this entry never reaches the screen: the level fades in lines 2-4 only, and "
    "below the water line 1 is Sonic's underwater palette.";
constexpr const char* SONIC_UNDERWATER_NOTE =
    "Below the water this entry colors Sonic, the badniks and the other sprites of line 1; the "
    "level art itself does not use line 1.";

EntryView Act(const ActRow& row, std::uint8_t asked, bool water_view)
{
  EntryView view;
  view.Name = row.name;
  view.Entry = asked;
  view.Zone = row.zone;
  view.Act = row.act;
  view.Slot = static_cast<std::uint16_t>(row.zone * 4 + row.act);
  view.Lines[0] = {SONIC, 1};
  for (std::uint8_t line = 1; line < 4; ++line)
    view.Lines[line] = {row.entry, line};
  if (row.underwater != 0) {
    // Below the line: Sonic's underwater palette, then lines 2-4 of the zone's.
    const bool labyrinth = row.underwater == LZ_WATER;
    view.Underwater[0] = {labyrinth ? SONIC_LZ_WATER : SONIC_SBZ3_WATER, 1};
    for (std::uint8_t line = 1; line < 4; ++line)
      view.Underwater[line] = {row.underwater, static_cast<std::uint8_t>(line + 1)};
  }
  if (water_view) {
    view.Name += " (water)";
    if (row.water_note != nullptr)
      view.Note = row.water_note;
  }
  return view;
}

EntryView Screen(Sonic1Screen screen, std::uint8_t entry, const char* name, const char* note,
                 std::uint8_t lines = 4, std::uint8_t backdrop = BACKDROP_CELL)
{
  EntryView view;
  view.Name = name;
  view.Kind = ViewKind::Screen;
  view.Entry = entry;
  view.Slot = static_cast<std::uint16_t>(screen);
  for (std::uint8_t line = 0; line < lines; ++line)
    view.Lines[line] = {entry, static_cast<std::uint8_t>(line + 1)};
  view.Backdrop = backdrop;
  if (note != nullptr)
    view.Note = note;
  return view;
}

// Notes, where a picture is not simply what the game shows or an entry's colors show
// elsewhere too.
constexpr const char* SONIC_NOTE =
    "This palette colors Sonic, the badniks, the HUD and the other sprites of line 1; the "
    "level art itself does not use line 1.";
constexpr const char* SEGA_NOTE =
    "The shine that runs before this screen settles leaves colors of the game's code in line 1 "
    "(colors 2-6) and in lines 2-4 (colors 1-15, the logo): the screen is drawn in them, as it "
    "settles. Only line 1 color 1, the white around the logo, is this entry's.";
constexpr const char* TITLE_NOTE =
    "Line 2 colors only sprites: Sonic rising out of the emblem and the TM.";
constexpr const char* LEVEL_SELECT_NOTE =
    "The title's emblem stays behind the menu in this entry's line 1; line 2 colors only the "
    "title's Sonic sprite, left on the screen.";
constexpr const char* SPECIAL_WALL_NOTE =
    "The stage's first frame, as the white fade ends: for four frames the squares show this "
    "entry's colors, then the game cycles them. The maze over it is made of sprites (see "
    "\"Special stage blocks\").";
constexpr const char* SPECIAL_BIRDS_NOTE =
    "The background most of the stage shows: the clouds (line 3 colors 7-11) in this entry's "
    "colors; the game cycles the birds' colors (line 4 colors 7-15) to greener ones. The maze "
    "over it is made of sprites (see \"Special stage blocks\").";
constexpr const char* SPECIAL_FISH_NOTE =
    "The background's second look: the fish's colors 7-12 of line 4 are this entry's own; the "
    "game cycles the bubbles' (line 3 colors 7-12) and the fish's colors 13-15. The maze over "
    "it is made of sprites (see \"Special stage blocks\").";
constexpr const char* SPECIAL_BLOCKS_NOTE =
    "The maze is made of sprites that the stage turns as it rotates; here each kind of block "
    "as the stage draws it upright at the start, in the line it uses, row by row in the game's "
    "order of block numbers.";
constexpr const char* RESULTS_NOTE =
    "The results screen is all sprites on a plain backdrop (line 3 color 0): this sheet shows "
    "each sprite frame it draws, in the lines it draws them in.";
constexpr const char* CONTINUE_NOTE =
    "The continue screen is all sprites on a plain backdrop (line 1 color 0): this sheet shows "
    "each sprite frame it draws, in the lines it draws them in; lines 3-4 are not this entry's "
    "and nothing on the screen uses them.";
constexpr const char* ENDING_NOTE =
    "Line 1 is Sonic's palette (entry 4) until the emeralds flash; this entry's line 1 colors "
    "only sprites: Sonic's last pose, the sign, the TRY AGAIN screen.";

EntryView EndingAct(std::uint8_t act)
{
  EntryView view;
  view.Name = act == 0 ? "Ending act 1" : "Ending act 2";
  view.Entry = ENDING;
  view.Zone = SONIC1_ENDING;
  view.Act = act;
  view.Slot = static_cast<std::uint16_t>(SONIC1_ENDING * 4 + act);
  // The ending loads Sonic's palette over its own first line.
  view.Lines[0] = {SONIC, 1};
  for (std::uint8_t line = 1; line < 4; ++line)
    view.Lines[line] = {ENDING, static_cast<std::uint8_t>(line + 1)};
  view.Note = ENDING_NOTE;
  return view;
}

} // namespace

std::vector<EntryView> Sonic1Views(std::uint8_t entry)
{
  std::vector<EntryView> views;
  switch (entry) {
  case 1:
    views.push_back(Screen(Sonic1Screen::Sega, entry, "SEGA screen", SEGA_NOTE, 4, 0));
    break;
  case 2:
    views.push_back(Screen(Sonic1Screen::Title, entry, "Title screen", TITLE_NOTE));
    break;
  case 3:
    views.push_back(Screen(Sonic1Screen::LevelSelect, entry, "Level select", LEVEL_SELECT_NOTE));
    break;
  case SONIC: { // the first act the game starts, in Sonic's palette
    EntryView view = Act(ACTS[0], entry, false);
    view.Note = SONIC_NOTE;
    views.push_back(std::move(view));
    break;
  }
  case 11:
    views.push_back(
        Screen(Sonic1Screen::SpecialBlocks, entry, "Special stage blocks", SPECIAL_BLOCKS_NOTE));
    views.push_back(
        Screen(Sonic1Screen::SpecialBirds, entry, "Special stage (birds)", SPECIAL_BIRDS_NOTE));
    views.push_back(
        Screen(Sonic1Screen::SpecialFish, entry, "Special stage (fish)", SPECIAL_FISH_NOTE));
    views.push_back(
        Screen(Sonic1Screen::SpecialWall, entry, "Special stage (first frame)", SPECIAL_WALL_NOTE));
    break;
  case LZ_WATER:
  case SBZ3_WATER:
  case SONIC_LZ_WATER:
  case SONIC_SBZ3_WATER: {
    const std::uint8_t zone_water =
        entry == LZ_WATER || entry == SONIC_LZ_WATER ? LZ_WATER : SBZ3_WATER;
    for (const ActRow& row : ACTS) {
      if (row.underwater != zone_water)
        continue;
      EntryView view = Act(row, entry, true);
      const char* about_line1 =
          entry == LZ_WATER || entry == SBZ3_WATER ? UNDERWATER_LINE1_NOTE : SONIC_UNDERWATER_NOTE;
      view.Note = view.Note.empty() ? about_line1 : view.Note + " " + about_line1;
      views.push_back(std::move(view));
    }
    break;
  }
  case 18:
    views.push_back(
        Screen(Sonic1Screen::SpecialResults, entry, "Special stage results (art)", RESULTS_NOTE));
    break;
  case 19:
    views.push_back(
        Screen(Sonic1Screen::Continue, entry, "Continue screen (art)", CONTINUE_NOTE, 2, 0));
    break;
  case ENDING:
    views.push_back(EndingAct(0));
    views.push_back(EndingAct(1));
    break;
  default:
    for (const ActRow& row : ACTS)
      if (row.entry == entry)
        views.push_back(Act(row, entry, false));
    break;
  }
  return views;
}
