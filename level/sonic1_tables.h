#pragma once

// Where Sonic 1 keeps what its acts and screens are drawn from, per release (game 1 is REV00,
// game 2 REV01): the tables the loaders read and the art and maps the game's code names by
// address. Used by level/sonic1_level.cpp and level/sonic1_screens.cpp only.

#include <cstdint>

#include "level/level_reader.h"

struct Sonic1Tables
{
  std::uint64_t headers, cues, level_index, start, size;
  std::uint64_t water_heights; // LZ1, LZ2, LZ3, SBZ3: the water line's row at the start
  // Animated level art, uncompressed frames (the ending's flowers are Kosinski).
  std::uint64_t ghz_waterfall, ghz_big_flower, ghz_small_flower, mz_lava, mz_magma, mz_torch,
      sbz_smoke, ending_flowers;
  // Screens.
  std::uint64_t sega_art, sega_map;
  std::uint64_t sega_shine; // the colors the SEGA screen's shine steps through (code data)
  std::uint64_t ghz_first_art, title_map, title_art, title_sonic_art, title_tm_art;
  std::uint64_t menu_text, menu_font;
  std::uint64_t ss_birds_map, ss_clouds_map, ss_states, ss_planes, ss_blocks;
  std::uint64_t title_card_art, results_maps, results_emerald_maps, hud_characters;
  std::uint64_t continue_sonic_art, mini_sonic_art, continue_maps;
};

inline constexpr Sonic1Tables SONIC1_REV00{
    .headers = 0x1D5A2,
    .cues = 0x1D612,
    .level_index = 0x68BD6,
    .start = 0x6112,
    .size = 0x5F1C,
    .water_heights = 0x3C2A,
    .ghz_waterfall = 0x66AD6,
    .ghz_big_flower = 0x66CD6,
    .ghz_small_flower = 0x670D6,
    .mz_lava = 0x67556,
    .mz_magma = 0x67856,
    .mz_torch = 0x67E56,
    .sbz_smoke = 0x68156,
    .ending_flowers = 0x6175E,
    .sega_art = 0x1DC00,
    .sega_map = 0x1E062,
    .sega_shine = 0x20CC,
    .ghz_first_art = 0x3C692,
    .title_map = 0x1E15A,
    .title_art = 0x1E26E,
    .title_sonic_art = 0x1F27A,
    .title_tm_art = 0x20C48,
    .menu_text = 0x35A2,
    .menu_font = 0x5F0,
    .ss_birds_map = 0x2CF1C,
    .ss_clouds_map = 0x2DCE0,
    .ss_states = 0x4A3C,
    .ss_planes = 0x4ABC,
    .ss_blocks = 0x1B738,
    .title_card_art = 0x38D5A,
    .results_maps = 0xCC9A,
    .results_emerald_maps = 0xCDF4,
    .hud_characters = 0x1CADA,
    .continue_sonic_art = 0x3AEF0,
    .mini_sonic_art = 0x3B1A0,
    .continue_maps = 0x5056,
};
inline constexpr Sonic1Tables SONIC1_REV01{
    .headers = 0x1DD16,
    .cues = 0x1DD86,
    .level_index = 0x68B96,
    .start = 0x611E,
    .size = 0x5F2A,
    .water_heights = 0x3C2C,
    .ghz_waterfall = 0x66A96,
    .ghz_big_flower = 0x66C96,
    .ghz_small_flower = 0x67096,
    .mz_lava = 0x67516,
    .mz_magma = 0x67816,
    .mz_torch = 0x67E16,
    .sbz_smoke = 0x68116,
    .ending_flowers = 0x61822,
    .sega_art = 0x1E700,
    .sega_map = 0x1EB70,
    .sega_shine = 0x20C4,
    .ghz_first_art = 0x3CB3C,
    .title_map = 0x1EC6C,
    .title_art = 0x1ED80,
    .title_sonic_art = 0x1FD8C,
    .title_tm_art = 0x2175A,
    .menu_text = 0x359E,
    .menu_font = 0x5F0,
    .ss_birds_map = 0x2D3C6,
    .ss_clouds_map = 0x2E18A,
    .ss_states = 0x4A48,
    .ss_planes = 0x4AC8,
    .ss_blocks = 0x1BEEE,
    .title_card_art = 0x39204,
    .results_maps = 0xD328,
    .results_emerald_maps = 0xD482,
    .hud_characters = 0x1D2A6,
    .continue_sonic_art = 0x3B39A,
    .mini_sonic_art = 0x3B64A,
    .continue_maps = 0x5062,
};

inline const Sonic1Tables& Sonic1TablesOf(std::uint8_t game)
{
  return game == 1 ? SONIC1_REV00 : SONIC1_REV01;
}

// Load-cue lists the game's code names by number.
inline constexpr std::uint8_t SONIC1_CUES_MAIN = 0x00;
inline constexpr std::uint8_t SONIC1_CUES_SPECIAL_STAGE = 0x14;
inline constexpr std::uint8_t SONIC1_CUES_RESULTS = 0x1B;
inline constexpr std::uint8_t SONIC1_CUES_ENDING = 0x1C;

// A Sonic 1 level's blocks, chunks and layouts, as the level header and layout index name them.
struct Sonic1LevelArt
{
  const std::vector<std::uint8_t>* blocks = nullptr; // 16x16 blocks, decoded
  const std::vector<std::uint8_t>* chunks = nullptr; // 256x256 chunks, decoded
  ChunkGrid foreground;
  ChunkGrid background;
  std::uint8_t first_cues = 0; // the header's load-cue lists
  std::uint8_t second_cues = 0;
};
Sonic1LevelArt Sonic1ArtOf(const Reader& in, std::uint8_t game, std::uint8_t zone, std::uint8_t act,
                           DecodeCache& cache);

// The name-table word of pixel cell (column, row) of a plane drawn from `grid`, as the game's
// own drawing routine makes it from chunks, blocks and their flips; 0 where no chunk is.
std::uint16_t Sonic1CellWord(const Sonic1LevelArt& art, const ChunkGrid& grid, std::uint32_t column,
                             std::uint32_t row);

// The background's camera on the first frame for a foreground camera (x, y), as the zone's
// scroll routines place it (the main band's X where the zone scrolls in bands).
struct Sonic1BackgroundCamera
{
  std::int32_t x = 0;
  std::int32_t y = 0;
};
Sonic1BackgroundCamera Sonic1Background(std::uint8_t game, std::uint8_t zone, std::int32_t x,
                                        std::int32_t y);
