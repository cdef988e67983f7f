#pragma once

// Synthetic Sonic 2 images (game 3, any release, and the prototype, game 4) with the data of
// the game's screens, on top of the level data of level_images.h: art, plane maps, sprite
// mappings, the code's own palettes and menu tables and the water heights, each at the
// address the game keeps it at, so that the screens and water of level/sonic2_screens.cpp
// draw. The content follows rules the tests recompute; none of it is the game's.

#include <cstdint>
#include <vector>

#include "tests/support/level_images.h"

std::vector<std::uint8_t> SyntheticSonic2Image(int game, const SyntheticLevelOptions& options = {});

// Every tile any screen art loads, by its place in video memory: pixel (x, y) of tile `tile`,
// 1-15 (never transparent).
std::uint8_t Sonic2ScreenPixel(std::uint32_t tile, std::uint32_t x, std::uint32_t y);

// Where a release keeps what the screens read from the game's code, as the game has it.
struct Sonic2CodeData
{
  std::uint32_t water_heights, title_sonic, title_back, title_emblem, copyright, title_maps,
      sega_right, sega_left, options_map, options_boxes, level_select_map, level_select_marks,
      level_select_icons, zone_select_map, zone_select_boxes, icon_palettes, results_2p,
      continue_black;
};
const Sonic2CodeData& Sonic2CodeDataOf(int release);

// The starting water heights the synthetic tables give, by (zone - 8) * 2 + act.
std::uint16_t Sonic2WaterHeight(std::uint32_t index);

// The maps' words as stored (before the start word the game adds): `map` numbers them below.
enum class Sonic2Map
{
  Sega,       // 40 x 28
  TitleLeft,  // 40 x 28
  TitleRight, // 24 x 28
  TitleLogo,  // 40 x 28
  MenuBack,   // 40 x 28
  Options,    // 22 x 8
  LevelSelect,
  ZoneSelect, // 17 x 12
  Icons,      // 15 icons of 4 x 3
  Results2P,
  SpecialBottom, // 32 x 16
  SpecialTop,
  ProtoSega, // 24 x 8, then 40 x 28
  ProtoTitleWings,
  ProtoTitleLeft, // 32 x 28
  ProtoTitleRight,
};
std::vector<std::uint16_t> Sonic2MapWords(Sonic2Map map);

// The 16 colors of the code's own palettes: the title's lines 1, 3, 4 (0-2), the SEGA wipe's
// step `step` (0-6) of its left and right scripts (3 + step, 10 + step).
std::uint16_t Sonic2CodeColor(std::uint32_t palette, std::uint32_t color);

// The half-pipe's art: tile n is 8 rows of this long.
std::uint32_t SyntheticTrackLong(std::uint32_t tile);
inline constexpr std::uint32_t SYNTHETIC_TRACK_TILES = 40;
