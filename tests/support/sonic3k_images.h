#pragma once

// Synthetic Sonic 3 (game 5) and Sonic & Knuckles (game 6) images with what the acts' set-up
// code and the screens read besides the level tables (tests/support/level_images.h builds
// those): the starting water heights and the water tables, the colors the set-up code writes
// (as code with immediates, or as data its code names), competition mode's line, the level
// select's art, maps and text, and the bosses' art. Made-up content at the games' own
// addresses, with rules a test can recompute.

#include <cstdint>
#include <vector>

#include "tests/support/level_images.h"

// The image of game 5 or 6 (4 MiB with Sonic 3 locked on, or 2 MiB alone) with those tables.
std::vector<std::uint8_t> Sonic3KImage(int game, bool lock_on = true);

// The starting water height the image gives a slot (zone * 2 + act).
std::uint16_t SyntheticWaterHeight(std::uint32_t slot);
// Hydrocity 1's level, which its water table sets at once while the camera is left of X 900.
inline constexpr std::uint16_t SYNTHETIC_HCZ1_WATER = 0x90;
// Knuckles' Launch Base 2 level, set at once while the camera is left of X D80.
inline constexpr std::uint16_t SYNTHETIC_LBZ2_KNUCKLES_WATER = 0x70;

// A color word that a set-up routine or table of the image writes: `which` tells the routine
// (below), `k` the color's place in it.
enum class SyntheticPatch
{
  IcecapIntro,
  IcecapIndoor,
  Icecap2Outdoors,
  Icecap2Indoors,
  Icecap2FromAct1,
  AngelIslandKnuckles,
  FlyingBatteryOutdoors,
  Competition,
  EndingSky,
  WaterKnuckles, // k = zone * 3 + color
  LevelIcon,     // k = icon * 16 + color
  HiddenPalaceFar,
};
std::uint16_t SyntheticPatchColor(SyntheticPatch which, std::uint32_t k);

// Changes of one slot's tables: the start (Sonic's, or Knuckles'), and the level's limits.
void SetSonic3KStart(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                     std::uint16_t x, std::uint16_t y, bool knuckles = false);
void SetSonic3KSize(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                    std::uint16_t min_x, std::uint16_t max_x, std::uint16_t min_y,
                    std::uint16_t max_y);

// A layout of the test's own for one slot (its zone and act), in free room of the image: the
// foreground row then the background row, row by row, as the games store them; chunk numbers
// below `chunks`. Returns where it lies.
struct SyntheticLayoutShape
{
  std::uint32_t fg_columns, fg_rows, bg_columns, bg_rows;
  std::uint32_t chunks = 6;
};
std::uint32_t SetSonic3KLayout(std::vector<std::uint8_t>& image, int game, std::uint32_t slot,
                               const SyntheticLayoutShape& shape);
// Whether a slot's data lie in the Sonic 3 half of a lock-on image.
bool Sonic3KSlotInSonic3Half(std::uint32_t slot);

// The level select's text: the strings of the image, as tiles, and their places.
inline constexpr std::uint16_t SYNTHETIC_FONT_A = 0x1E;
std::vector<std::uint16_t> SyntheticLevelSelectString(std::uint32_t k);
// The level select font's pixels (tiles 10-2F).
std::uint8_t SyntheticFontPixel(std::uint32_t tile, std::uint32_t x, std::uint32_t y);
// The tile of each plane-B cell of the options backdrop map (before its line-4 bits).
std::uint16_t SyntheticOptionsMapWord(std::uint32_t column, std::uint32_t row);
// Marble Garden 1 animates tile 1 from this art variant's tile 2 on (its other slots do not).
inline constexpr int SYNTHETIC_ANIMATED_ART = 32;
// The number of boss art tiles the image holds for a boss's first art piece.
inline constexpr std::uint32_t SYNTHETIC_BOSS_TILES = 6;
