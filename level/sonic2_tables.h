#pragma once

// Where Sonic 2's releases and its prototype keep the tables and code data the level and screen
// loaders read (level/sonic2_level.cpp, level/sonic2_screens.cpp). Art, maps and level data
// lie at the same addresses in the three releases; code and the small tables inside it move.

#include <cstdint>

#include "level/level_reader.h"

struct Sonic2Tables
{
  bool prototype = false;
  std::uint64_t art = 0, cues = 0, off_level = 0, start = 0, size = 0;
  // The code that names Hill Top's block patch: `lea (Block_Table+$980).w,a1` then
  // `lea (BM16_HTZ).l,a0`.
  std::uint64_t htz_patch_code = 0;
  // Each act's starting water height, a word per act from zone 8 on.
  std::uint64_t water_heights = 0;
  // Title screen: the fixed palettes of lines 1, 3 and 4, the copyright's words, the title
  // sprites' mappings.
  std::uint64_t title_sonic_palette = 0, title_back_palette = 0, title_emblem_palette = 0;
  std::uint64_t copyright = 0, title_sprite_maps = 0;
  // SEGA screen: the two palette scripts of the wipe (line 1 colors 8-15, then 0-7).
  std::uint64_t sega_wipe_right = 0, sega_wipe_left = 0;
  // Menus: the options' map and box data (OptScrBoxData), the level select's map, its marks
  // and icons, the 2-player zone select's map and boxes (LevSel2PIconData), the icons'
  // palettes, the 2-player results' maps.
  std::uint64_t options_map = 0, options_boxes = 0;
  std::uint64_t level_select_map = 0, level_select_marks = 0, level_select_icons = 0;
  std::uint64_t zone_select_map = 0, zone_select_boxes = 0, level_icon_palettes = 0;
  std::uint64_t two_player_results = 0;
  // Bosses' and the results' mappings; the continue screen's.
  std::uint64_t mcz_boss_maps = 0, cnz_boss_maps = 0, ooz_boss_maps = 0, results_maps = 0;
  std::uint64_t continue_maps = 0;
  // The continue screen's `move.w #0,(Target_palette).w` (its backdrop black).
  std::uint64_t continue_black = 0;
};

// The release digits after the serial ("GM 00001051-00"); any other digits read as -01, as
// for the palette table. The prototype (game 4) has one set.
const Sonic2Tables& Sonic2TablesOf(const Reader& in, std::uint8_t game);

// The camera on an act's first frame at (x, y), and the background's where the zone's own code
// puts it for that camera.
void PlaceSonic2Camera(const Sonic2Tables& t, const EntryView& act, std::int32_t x, std::int32_t y,
                       LevelData& data);

inline constexpr std::uint8_t SONIC2_ZONES = 0x11;
