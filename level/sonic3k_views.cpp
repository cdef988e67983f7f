// What each palette entry of Sonic 3 (game 5) and Sonic & Knuckles (game 6, alone or with
// Sonic 3 locked on) paints: the acts that load it, with the water they show it under, each
// character's start where it differs, the level select, the bosses' arenas and art. An entry
// that holds the same colors as another (the same bytes in the image) is drawn as the other,
// with a sentence that says so; an entry whose colors no art of the game uses gets a sentence.

#include <algorithm>
#include <span>
#include <string>

#include "level/sonic3k_level.h"

namespace sonic3k {

namespace {

// The images a view exists in.
enum Images : std::uint8_t
{
  IN_SONIC3 = 1,
  IN_SK_ALONE = 2,
  IN_LOCK_ON = 4,
  SONIC3_ZONE = IN_SONIC3 | IN_LOCK_ON, // data in Sonic 3's cartridge
  SK_ZONE = IN_SK_ALONE | IN_LOCK_ON,   // data in Sonic & Knuckles' own
  EVERY = IN_SONIC3 | IN_SK_ALONE | IN_LOCK_ON,
};

// Where screen lines 1-4 come from.
enum class Lines : std::uint8_t
{
  Zone,          // line 1 the character's, lines 2-4 the zone palette's lines 1-3
  Competition,   // line 2 is competition mode's own (the act's code fills it)
  MushroomHill2, // line 2 from the zone palette, lines 3-4 from Mushroom Hill 1's
  Ending,        // line 2 the ending's sky, line 3 Sky Sanctuary's (Knuckles'), line 4 the zone's
  Menu,          // the level select: lines 1, 2 and 4 from the palette, line 3 the code's
};

constexpr std::uint8_t SONIC = 4;    // Sonic and Tails' line 1
constexpr std::uint8_t KNUCKLES = 6; // Knuckles' line 1 (S&K)
constexpr std::uint8_t MENU = 5;     // the level select
constexpr std::uint8_t SSZ_KNUCKLES = 32;
constexpr std::uint8_t MUSHROOM_HILL_1 = 25;

struct ViewRow
{
  std::uint8_t entry;  // the entry the view is listed under
  std::uint8_t images; // Images
  ViewKind kind;
  std::uint8_t zone;
  std::uint8_t act;
  std::uint16_t slot; // acts: the load block's row; screens: the Screen
  const char* name;
  bool knuckles = false;
  std::uint8_t variant = START;
  std::uint8_t palette = 0; // the entry lines 2-4 come from (0: `entry`)
  Lines lines = Lines::Zone;
  std::uint8_t water = 0; // the underwater palette below the act's water line
  const char* note = "";
};

constexpr std::uint16_t SLOT(std::uint8_t zone, std::uint8_t act)
{
  return static_cast<std::uint16_t>(zone * 2 + act);
}

constexpr ViewKind ACT = ViewKind::Act;
constexpr ViewKind SCREEN = ViewKind::Screen;

constexpr const char* HCZ1_NOTE =
    "Hydrocity act 1 draws no water line while the camera is left of X 900; further on the "
    "water stands from row 500 down, as drawn here.";
constexpr const char* COMPETITION_NOTE =
    "Competition mode splits the screen: each player sees 320 x 112 pixels about himself, and "
    "both start here, so each half shows this view's top 112 rows. Line 2 holds competition "
    "mode's own colors, which its code writes over this entry's first line.";
constexpr const char* MHZ2_NOTE =
    "Mushroom Hill act 2 starts left of X 9C0 below Y 600, where its code copies entry 25's "
    "second and third lines into screen lines 3 and 4: entry 26 colors line 2 here.";
constexpr const char* ENDING_NOTE =
    "The ending opens on Sky Sanctuary's art at camera (200, 200). Its code fills line 2 with "
    "the sky's colors and line 3 with entry 32's second line, so line 4 is entry 38's.";
constexpr const char* ENDING_LATER_NOTE =
    "The game copies these colors into lines 2-4 later in the ending (after the Angel Island "
    "fly-over) and in Knuckles' ending without all the emeralds; this is the ending's opening "
    "art in them.";
constexpr const char* HPZ_NOTE =
    "Past camera X 460 the game swaps lines 2-4 for colors outside the table (line 4's colors "
    "0 and 11-14 differ); the start shows entry 64's, as drawn.";
constexpr const char* HPZ_ARENA_NOTE =
    "The arena stands past camera X 460, where Hidden Palace's palette control copies colors "
    "from outside the table over lines 2-4 (line 4's colors 0 and 11-14 differ from entry "
    "64's): they show here as the game reads them, so an edit of entry 64 does not.";
constexpr const char* SLOTS_NOTE =
    "The Slot Machine's maze is drawn by the game's code each frame as it turns, from no level "
    "layout; the view shows its background, and the whole act the level layout's size.";
constexpr const char* BATTLESHIP_NOTE =
    "From camera X 3C00 the game loads the battleship's blocks and art over Angel Island 2 "
    "and these colors at once; the view opens where they first show.";
constexpr const char* AIZ_BOSS_NOTE =
    "Angel Island's end boss as a sheet of its tiles, in line 2, whose colors the boss loads "
    "from the image itself (not from entry 49); entry 49 colors its arena.";
constexpr const char* LRZ_BOSS_NOTE =
    "Lava Reef's boss as a sheet of its tiles, in line 2, whose colors the boss loads from the "
    "image itself (not from entry 63); entry 63 colors its arena.";
constexpr const char* DEZ_BOSS_NOTE =
    "The Death Egg's final boss as a sheet of its tiles (the game builds the boss from them by "
    "code), in line 2 as entry 65 fills it.";
constexpr const char* SONIC3_ALZ_NOTE =
    "Sonic 3 has no zone for this row: it holds Azure Lake's colors (the same bytes as entry "
    "39), drawn where the competition's Azure Lake shows them.";
constexpr const char* SONIC3_ICZ_NOTE =
    "Sonic 3 has no Flying Battery: this row holds IceCap act 1's colors (the same bytes as "
    "entry 21), drawn where IceCap act 1 shows them.";

// The acts of the zones, each character's where it differs, with their water.
constexpr ViewRow ROWS[] = {
    // The level select.
    {MENU, EVERY, SCREEN, 0, 0, SCREEN_LEVEL_SELECT, "Level select", false, START, 0, Lines::Menu},
    // Angel Island.
    {11, SONIC3_ZONE, ACT, 0x0, 0, 0, "Angel Island Zone act 1, the intro (Sonic)", false, START, 0,
     Lines::Zone, 44},
    {43, SONIC3_ZONE, ACT, 0x0, 0, AIZ1_MAIN_SLOT, "Angel Island Zone act 1 (Tails alone)", false,
     TAILS_ALONE, 0, Lines::Zone, 44},
    {43, IN_LOCK_ON, ACT, 0x0, 0, AIZ1_MAIN_SLOT, "Angel Island Zone act 1 (Knuckles)", true, START,
     0, Lines::Zone, 44},
    {12, SONIC3_ZONE, ACT, 0x0, 1, SLOT(0x0, 1), "Angel Island Zone act 2", false, START, 0,
     Lines::Zone, 45},
    {12, IN_LOCK_ON, ACT, 0x0, 1, SLOT(0x0, 1), "Angel Island Zone act 2 (Knuckles)", true},
    {49, SONIC3_ZONE, ACT, 0x0, 1, SLOT(0x0, 1), "Angel Island Zone act 2, the battleship", false,
     BATTLESHIP, 0, Lines::Zone, 0, BATTLESHIP_NOTE},
    {49, SONIC3_ZONE, ACT, 0x0, 1, SLOT(0x0, 1), "Angel Island Zone act 2, the end boss's arena",
     false, BOSS_ARENA},
    {49, SONIC3_ZONE, SCREEN, 0x0, 1, SCREEN_AIZ_BOSS, "Angel Island end boss (its art)", false,
     START, 0, Lines::Zone, 0, AIZ_BOSS_NOTE},
    // Hydrocity.
    {13, SONIC3_ZONE, ACT, 0x1, 0, SLOT(0x1, 0), "Hydrocity Zone act 1", false, START, 0,
     Lines::Zone, 50, HCZ1_NOTE},
    {13, IN_LOCK_ON, ACT, 0x1, 0, SLOT(0x1, 0), "Hydrocity Zone act 1 (Knuckles)", true, START, 0,
     Lines::Zone, 50, HCZ1_NOTE},
    {14, SONIC3_ZONE, ACT, 0x1, 1, SLOT(0x1, 1), "Hydrocity Zone act 2", false, START, 0,
     Lines::Zone, 51},
    {14, IN_LOCK_ON, ACT, 0x1, 1, SLOT(0x1, 1), "Hydrocity Zone act 2 (Knuckles)", true, START, 0,
     Lines::Zone, 51},
    // Marble Garden.
    {15, SONIC3_ZONE, ACT, 0x2, 0, SLOT(0x2, 0), "Marble Garden Zone act 1"},
    {16, SONIC3_ZONE, ACT, 0x2, 1, SLOT(0x2, 1), "Marble Garden Zone act 2"},
    // Carnival Night.
    {17, SONIC3_ZONE, ACT, 0x3, 0, SLOT(0x3, 0), "Carnival Night Zone act 1"},
    {17, IN_LOCK_ON, ACT, 0x3, 0, SLOT(0x3, 0), "Carnival Night Zone act 1 (Knuckles)", true},
    {18, SONIC3_ZONE, ACT, 0x3, 1, SLOT(0x3, 1), "Carnival Night Zone act 2", false, START, 0,
     Lines::Zone, 59},
    {18, IN_LOCK_ON, ACT, 0x3, 1, SLOT(0x3, 1), "Carnival Night Zone act 2 (Knuckles)", true},
    // Mushroom Hill.
    {25, SK_ZONE, ACT, 0x7, 0, SLOT(0x7, 0), "Mushroom Hill Zone act 1"},
    {25, SK_ZONE, ACT, 0x7, 0, SLOT(0x7, 0), "Mushroom Hill Zone act 1 (Knuckles)", true},
    {25, SK_ZONE, ACT, 0x7, 1, SLOT(0x7, 1), "Mushroom Hill Zone act 2", false, START, 26,
     Lines::MushroomHill2, 0, MHZ2_NOTE},
    {26, SK_ZONE, ACT, 0x7, 1, SLOT(0x7, 1), "Mushroom Hill Zone act 2", false, START, 0,
     Lines::MushroomHill2, 0, MHZ2_NOTE},
    // Flying Battery (Sonic 3's rows hold IceCap 1's colors).
    {19, SK_ZONE, ACT, 0x4, 0, SLOT(0x4, 0), "Flying Battery Zone act 1"},
    {20, SK_ZONE, ACT, 0x4, 1, SLOT(0x4, 1), "Flying Battery Zone act 2"},
    {19, IN_SONIC3, ACT, 0x5, 0, SLOT(0x5, 0), "IceCap Zone act 1", false, START, 0, Lines::Zone, 0,
     SONIC3_ICZ_NOTE},
    {20, IN_SONIC3, ACT, 0x5, 0, SLOT(0x5, 0), "IceCap Zone act 1", false, START, 0, Lines::Zone, 0,
     SONIC3_ICZ_NOTE},
    // IceCap.
    {21, SONIC3_ZONE, ACT, 0x5, 0, SLOT(0x5, 0), "IceCap Zone act 1"},
    {21, SONIC3_ZONE, ACT, 0x5, 0, SLOT(0x5, 0), "IceCap Zone act 1 (Tails alone)", false,
     TAILS_ALONE},
    {21, IN_LOCK_ON, ACT, 0x5, 0, SLOT(0x5, 0), "IceCap Zone act 1 (Knuckles)", true},
    {22, SONIC3_ZONE, ACT, 0x5, 1, SLOT(0x5, 1), "IceCap Zone act 2", false, START, 0, Lines::Zone,
     58},
    {22, IN_LOCK_ON, ACT, 0x5, 1, SLOT(0x5, 1), "IceCap Zone act 2 (Knuckles)", true, START, 0,
     Lines::Zone, 58},
    // Launch Base.
    {23, SONIC3_ZONE, ACT, 0x6, 0, SLOT(0x6, 0), "Launch Base Zone act 1"},
    {24, SONIC3_ZONE, ACT, 0x6, 1, SLOT(0x6, 1), "Launch Base Zone act 2", false, START, 0,
     Lines::Zone, 47},
    {24, IN_LOCK_ON, ACT, 0x6, 1, SLOT(0x6, 1), "Launch Base Zone act 2 (Knuckles)", true, START, 0,
     Lines::Zone, 47},
    // Sandopolis.
    {27, SK_ZONE, ACT, 0x8, 0, SLOT(0x8, 0), "Sandopolis Zone act 1"},
    {28, SK_ZONE, ACT, 0x8, 1, SLOT(0x8, 1), "Sandopolis Zone act 2"},
    // Lava Reef.
    {29, SK_ZONE, ACT, 0x9, 0, SLOT(0x9, 0), "Lava Reef Zone act 1"},
    {29, SK_ZONE, ACT, 0x9, 0, SLOT(0x9, 0), "Lava Reef Zone act 1 (Knuckles)", true},
    {30, SK_ZONE, ACT, 0x9, 1, SLOT(0x9, 1), "Lava Reef Zone act 2"},
    {63, SK_ZONE, ACT, 0x16, 0, SLOT(0x16, 0), "Lava Reef Zone, the boss act"},
    {63, SK_ZONE, SCREEN, 0x16, 0, SCREEN_LRZ_BOSS, "Lava Reef boss (its art)", false, START, 0,
     Lines::Zone, 0, LRZ_BOSS_NOTE},
    // Hidden Palace.
    {64, SK_ZONE, ACT, 0x16, 1, SLOT(0x16, 1), "Hidden Palace Zone", false, START, 0, Lines::Zone,
     0, HPZ_NOTE},
    {64, SK_ZONE, ACT, 0x16, 1, SLOT(0x16, 1), "Hidden Palace Zone (Knuckles)", true, START, 0,
     Lines::Zone, 0, HPZ_NOTE},
    {64, SK_ZONE, ACT, 0x17, 1, SLOT(0x17, 1), "Hidden Palace Zone, the special stage's arena",
     false, START, 0, Lines::Zone, 0, HPZ_ARENA_NOTE},
    // Sky Sanctuary: Sonic and Tails play zone A's first act slot, Knuckles its second.
    {31, SK_ZONE, ACT, 0xA, 0, SLOT(0xA, 0), "Sky Sanctuary Zone (Sonic and Tails)"},
    {32, SK_ZONE, ACT, 0xA, 1, SLOT(0xA, 1), "Sky Sanctuary Zone (Knuckles)", true},
    {32, SK_ZONE, ACT, 0xD, 1, SLOT(0xD, 1), "The ending", false, START, 38, Lines::Ending, 0,
     ENDING_NOTE},
    // The Death Egg.
    {33, SK_ZONE, ACT, 0xB, 0, SLOT(0xB, 0), "Death Egg Zone act 1"},
    {34, SK_ZONE, ACT, 0xB, 1, SLOT(0xB, 1), "Death Egg Zone act 2"},
    {65, SK_ZONE, ACT, 0x17, 0, SLOT(0x17, 0), "Death Egg Zone, the final boss"},
    {65, SK_ZONE, SCREEN, 0x17, 0, SCREEN_DEZ_BOSS, "Death Egg final boss (its art)", false, START,
     0, Lines::Zone, 0, DEZ_BOSS_NOTE},
    {35, SK_ZONE, ACT, 0xC, 0, SLOT(0xC, 0), "The Doomsday Zone"},
    // The ending.
    {38, SK_ZONE, ACT, 0xD, 1, SLOT(0xD, 1), "The ending", false, START, 0, Lines::Ending, 0,
     ENDING_NOTE},
    {37, SK_ZONE, ACT, 0xD, 1, SLOT(0xD, 1), "The ending, its later colors", false, ENDING_LATER, 0,
     Lines::Zone, 0, ENDING_LATER_NOTE},
    // Competition.
    {39, SONIC3_ZONE, ACT, 0xE, 0, SLOT(0xE, 0), "Azure Lake (competition)", false, START, 0,
     Lines::Competition, 0, COMPETITION_NOTE},
    {41, SONIC3_ZONE, ACT, 0xF, 0, SLOT(0xF, 0), "Balloon Park (competition)", false, START, 0,
     Lines::Competition, 0, COMPETITION_NOTE},
    {53, SONIC3_ZONE, ACT, 0x10, 0, SLOT(0x10, 0), "Desert Palace (competition)", false, START, 0,
     Lines::Competition, 0, COMPETITION_NOTE},
    {54, SONIC3_ZONE, ACT, 0x11, 0, SLOT(0x11, 0), "Chrome Gadget (competition)", false, START, 0,
     Lines::Competition, 0, COMPETITION_NOTE},
    {55, SONIC3_ZONE, ACT, 0x12, 0, SLOT(0x12, 0), "Endless Mine (competition)", false, START, 0,
     Lines::Competition, 0, COMPETITION_NOTE},
    // Bonus stages.
    {52, SONIC3_ZONE, ACT, 0x13, 0, SLOT(0x13, 0), "Gumball bonus stage"},
    {56, SK_ZONE, ACT, 0x14, 0, SLOT(0x14, 0), "Glowing Spheres bonus stage"},
    {57, SK_ZONE, ACT, 0x15, 0, SLOT(0x15, 0), "Slot Machine bonus stage", false, START, 0,
     Lines::Zone, 0, SLOTS_NOTE},
};

// The underwater palettes: the acts whose water shows them.
struct WaterRow
{
  std::uint8_t water;
  std::uint8_t zone_entry; // the acts of that zone entry with this water
};
constexpr WaterRow WATER[] = {{44, 11}, {44, 43}, {45, 12}, {50, 13},
                              {51, 14}, {59, 18}, {58, 22}, {47, 24}};

// Entries that hold the same bytes as another that the game uses, though no code loads them
// for themselves: drawn as that one.
struct SameColorsRow
{
  std::uint8_t entry;
  std::uint8_t images;
  std::uint8_t as; // the entry whose views it takes
  const char* note;
};
constexpr SameColorsRow SAME_COLORS[] = {
    {36, SK_ZONE, 35,
     "The Doomsday Zone has no second act the game enters: entry 36 holds the same colors as "
     "entry 35, drawn where the Doomsday Zone shows them."},
    {40, SONIC3_ZONE, 39,
     "Azure Lake's second slot is never entered (competition always starts the first): entry 40 "
     "holds the same colors as entry 39, drawn where Azure Lake shows them."},
    {42, SONIC3_ZONE, 41,
     "Balloon Park's second slot is never entered (competition always starts the first): entry "
     "42 holds the same colors as entry 41, drawn where Balloon Park shows them."},
    {46, SONIC3_ZONE, 47,
     "Launch Base act 1 never shows water (its water flag is never set, and act 2 switches "
     "palettes first): entry 46 holds the same colors as entry 47, drawn under Launch Base act "
     "2's water."},
    {60, SONIC3_ZONE, 43,
     "No code loads entry 60: it holds the same colors as entry 43, drawn where Angel Island act "
     "1's main level shows them."},
    {66, SK_ZONE, 65,
     "No code loads entry 66: it holds the same colors as entry 65, drawn where the Death Egg's "
     "final boss shows them."},
};

std::string EntryName(const PaletteStore& store, std::uint8_t entry)
{
  std::string text = "Entry " + std::to_string(entry);
  if (entry < store.Entries.size() && !store.Entries[entry].Name.empty())
    text += " (" + store.Entries[entry].Name + ")";
  return text;
}

// Why an entry paints nothing, where no art of the game uses its colors.
std::string Unused(const PaletteStore& store, std::uint8_t entry)
{
  const std::string name = EntryName(store, entry);
  switch (entry) {
  case 1:
    return name + " is Sonic 2's SEGA screen palette: no code of this game loads it, and no "
                  "screen of the game uses its colors.";
  case 2:
    return name + " is Sonic 2's title screen line: no code of this game loads it, and the game "
                  "has no Sonic 2 title art.";
  case 3:
    return name + " is the Sonic 2 prototype's level select palette: no code of this game loads "
                  "it, and no screen of the game uses its colors.";
  case 7:
  case 8:
  case 9:
  case 10:
    return name + " is a copy of entry 1, Sonic 2's SEGA screen palette: no code of this game "
                  "loads it, and no screen of the game uses its colors.";
  case 6:
    return name + " is Knuckles' palette row, kept from a prototype: Sonic 3 never loads it, as "
                  "Knuckles is not playable in Sonic 3 alone.";
  case 48:
    return name + " is a second Launch Base water palette: no code of the game loads it, and no "
                  "act takes its colors.";
  case 56:
  case 57:
    return name + " holds an early bonus stage palette: Sonic 3's bonus stage slot points at "
                  "dummy data that neither its starposts nor its level select reach, so no art "
                  "of the game uses these colors.";
  case 61:
    return name + " is an unused copy of Sandopolis act 1's palette (line 2's colors 12-15 "
                  "differ): no code of the game loads it.";
  case 62:
    return name + " is an unused, darker Sandopolis act 2 palette: no code of the game loads it.";
  default:
    break;
  }
  return name + " is no level palette: no act of this game takes its colors for its level art.";
}

EntryView MakeView(const ViewRow& row, std::uint8_t asked, std::uint8_t images_bit,
                   std::uint8_t lines_from)
{
  EntryView view;
  view.Name = row.name;
  view.Kind = row.kind;
  view.Entry = asked;
  view.Zone = row.zone;
  view.Act = row.act;
  view.Slot = row.slot;
  view.Knuckles = row.knuckles;
  view.Variant = row.variant;
  view.Note = row.note;
  const bool sk = images_bit != IN_SONIC3;
  const std::uint8_t character = row.knuckles && sk ? KNUCKLES : SONIC;
  const std::uint8_t zone = lines_from;
  const auto line = [](std::uint8_t entry, std::uint8_t n) { return LineSource{entry, n}; };
  switch (row.lines) {
  case Lines::Zone:
    view.Lines = {line(character, 1), line(zone, 1), line(zone, 2), line(zone, 3)};
    break;
  case Lines::Competition:
    view.Lines = {line(character, 1), LineSource{}, line(zone, 2), line(zone, 3)};
    break;
  case Lines::MushroomHill2:
    view.Lines = {line(character, 1), line(zone, 1), line(MUSHROOM_HILL_1, 2),
                  line(MUSHROOM_HILL_1, 3)};
    break;
  case Lines::Ending:
    view.Lines = {line(character, 1), LineSource{}, line(SSZ_KNUCKLES, 2), line(zone, 3)};
    break;
  case Lines::Menu:
    view.Lines = {line(zone, 1), line(zone, 2), LineSource{}, line(zone, 4)};
    break;
  }
  return view;
}

// The views of row `row` listed under entry `asked`, colored from `lines_from` (the row's own
// palette unless another entry with the same colors asks), with the water of the row's act.
void AddView(std::vector<EntryView>& views, const ViewRow& row, std::uint8_t asked,
             std::uint8_t images_bit, std::uint8_t lines_from, std::uint8_t water_from)
{
  EntryView view = MakeView(row, asked, images_bit, lines_from);
  if (row.water != 0)
    for (std::uint8_t line = 0; line < 4; ++line)
      view.Underwater[line] = {water_from, static_cast<std::uint8_t>(line + 1)};
  views.push_back(std::move(view));
}

// The views an entry paints for itself: its rows, and the acts whose water it is.
std::vector<EntryView> OwnViews(std::uint8_t entry, std::uint8_t images_bit, std::uint8_t colors)
{
  std::vector<EntryView> views;
  for (const ViewRow& row : ROWS) {
    if (row.entry != entry || (row.images & images_bit) == 0)
      continue;
    // A row listed under another entry than its palette's (the ending under 32, Mushroom Hill
    // 2 under 25) keeps its palette; the entry's own rows take `colors`.
    AddView(views, row, entry, images_bit, row.palette != 0 ? row.palette : colors, row.water);
  }
  for (const WaterRow& water : WATER) {
    if (water.water != entry)
      continue;
    for (const ViewRow& row : ROWS)
      if (row.entry == water.zone_entry && row.water == water.water &&
          (row.images & images_bit) != 0)
        AddView(views, row, entry, images_bit, row.entry, colors);
  }
  return views;
}

bool OnlyInSonic3Half(std::uint8_t entry)
{
  bool any = false;
  for (const ViewRow& row : ROWS)
    if (row.entry == entry) {
      if ((row.images & IN_SK_ALONE) != 0)
        return false;
      any = any || (row.images & IN_LOCK_ON) != 0;
    }
  for (const WaterRow& water : WATER)
    any = any || water.water == entry;
  for (const SameColorsRow& same : SAME_COLORS)
    any = any || (same.entry == entry && (same.images & IN_LOCK_ON) != 0 &&
                  (same.images & IN_SK_ALONE) == 0);
  return any;
}

} // namespace

} // namespace sonic3k

using namespace sonic3k;

std::vector<EntryView> Sonic3KViewsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                           std::string* why_not)
{
  const auto refuse = [&](const std::string& sentence) {
    if (why_not != nullptr)
      *why_not = sentence;
    return std::vector<EntryView>{};
  };
  const bool sonic3 = store.GameType == SONIC3_GAME;
  const bool sk_alone = !sonic3 && store.Loaded.Size.value_or(0) <= LOCK_ON_HALF;
  const std::uint8_t images_bit = sonic3 ? IN_SONIC3 : sk_alone ? IN_SK_ALONE : IN_LOCK_ON;

  // The characters' palettes: the first act each character plays in this image.
  if (entry == SONIC || (entry == KNUCKLES && !sonic3)) {
    for (const ViewRow& row : ROWS) {
      if (row.kind != ACT || (row.images & images_bit) == 0)
        continue;
      if (entry == SONIC && (row.knuckles || row.variant != START))
        continue;
      if (entry == KNUCKLES && !row.knuckles)
        continue;
      // Angel Island 1's intro is Sonic's; S&K alone begins with Mushroom Hill.
      EntryView view = MakeView(row, entry, images_bit, row.entry);
      if (row.water != 0)
        for (std::uint8_t line = 0; line < 4; ++line)
          view.Underwater[line] = {row.water, static_cast<std::uint8_t>(line + 1)};
      return {view};
    }
  }

  std::vector<EntryView> views = OwnViews(entry, images_bit, entry);
  if (!views.empty())
    return views;
  for (const SameColorsRow& same : SAME_COLORS) {
    if (same.entry != entry || (same.images & images_bit) == 0)
      continue;
    views = OwnViews(same.as, images_bit, entry);
    for (EntryView& view : views) {
      view.Entry = entry;
      view.Note = same.note;
    }
    if (!views.empty())
      return views;
  }
  // Sonic 3's rows of the S&K zones hold Azure Lake's colors (rows 25-38 share its bytes).
  if (sonic3 && entry >= 25 && entry <= 38) {
    views = OwnViews(39, images_bit, entry);
    for (EntryView& view : views) {
      view.Entry = entry;
      view.Note = SONIC3_ALZ_NOTE;
    }
    return views;
  }
  if (sk_alone && OnlyInSonic3Half(entry))
    return refuse(std::string(SONIC3_HALF_SENTENCE));
  return refuse(Unused(store, entry));
}
