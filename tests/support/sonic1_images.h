#pragma once

// What a synthetic Sonic 1 image (SyntheticLevelImage, games 1 and 2) holds beyond its levels:
// the data the game's screens, its water, its ending and its animated art are read from, at
// the release's own addresses, made up by rules that tests recompute. And a scenic level: a
// Labyrinth act that reads as a level (sky, clouds, hills, sea, ground, a platform, water with
// its line), for the README's picture of the preview.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/rom_image.h"

// Called by SyntheticLevelImage for games 1 and 2: grows the load-cue table to the game's 32
// lists (the lists it had keep their numbers and contents) and adds the rest.
void AddSonic1Extras(RomImage& image, int game);

namespace sonic1_synthetic {

// The water line's row at the start: Labyrinth acts 1-3, Scrap Brain act 3. Act 3's lies
// below the synthetic acts' 512 rows; Scrap Brain 3's above the start view (camera row C0).
inline constexpr std::uint16_t WATER_HEIGHTS[4] = {0x100, 0x180, 0x300, 0x80};

// Art: SyntheticTilePixel's variant and the tiles each art stream holds, from its first tile.
struct Art
{
  int variant;
  std::uint16_t first; // the tile the game puts its first tile at
  std::uint16_t tiles;
};
inline constexpr Art SEGA_ART{20, 0, 16};
inline constexpr Art GHZ_FIRST_ART{21, 0, 48};
inline constexpr Art TITLE_ART{22, 0x200, 64};
inline constexpr Art TITLE_SONIC_ART{23, 0x300, 8};
inline constexpr Art TITLE_TM_ART{24, 0x510, 2};
inline constexpr Art MENU_FONT{25, 0x680, 41};
inline constexpr Art SS_CLOUD_ART{26, 0x000, 16};
inline constexpr Art SS_FISH_ART{27, 0x051, 48};
inline constexpr Art SS_WALL_ART{28, 0x142, 16};
inline constexpr Art SS_GLASS_ART{29, 0x5F0, 16}; // over the unseen rows of the last table
inline constexpr Art TITLE_CARD_ART{30, 0x580, 32};
inline constexpr Art RESULT_EMERALD_ART{31, 0x541, 16};
inline constexpr Art MINI_SONIC_ART{32, 0x551, 8};
inline constexpr Art CONTINUE_SONIC_ART{33, 0x500, 8};
inline constexpr Art ENDING_OBJECT_ART{34, 0x3E1, 4};
// Animated art, uncompressed: every frame the game may copy (its first tile is the slot's).
inline constexpr Art GHZ_WATERFALL{40, 0x378, 16};
inline constexpr Art GHZ_BIG_FLOWER{41, 0x35C, 32};
inline constexpr Art GHZ_SMALL_FLOWER{42, 0x36C, 36};
inline constexpr Art MZ_LAVA{43, 0x2E2, 24};
inline constexpr Art MZ_MAGMA{44, 0x2D2, 48};
inline constexpr Art MZ_TORCH{45, 0x2F2, 24};
inline constexpr Art SBZ_SMOKE{46, 0x448, 12};
inline constexpr Art ENDING_FLOWERS{47, 0, 128}; // Kosinski; tiles of the buffer, not of a slot
// The HUD's characters: two tiles each, uncompressed.
inline constexpr Art HUD_CHARACTERS{48, 0, 0x18};

// The tile bytes of `art` (32 a tile).
std::vector<std::uint8_t> ArtBytes(const Art& art);

// Color word k (0-23) of the SEGA screen's shine, in the synthetic image.
std::uint16_t SegaShineWord(std::uint16_t k);
// The SEGA logo's map: 24 x 8 words for plane B, then 40 x 28 for plane A.
std::vector<std::uint16_t> SegaMap();
// The title's emblem: 34 x 22 words.
std::vector<std::uint16_t> TitleMap();
// The level select's 21 lines of 24 characters (bit 7: a blank).
std::vector<std::uint8_t> MenuText();
// The special stage's eight squares of 8 x 8 words and its 64 x 64 clouds, as stored (the
// game adds start words 4051 and 4000).
std::vector<std::uint16_t> SquareWords();
std::vector<std::uint16_t> CloudWords();
// The rows of the background state table the screens use (0: first frame, 12: birds, 28:
// fish): plane A's base and vertical scroll, plane B's base.
struct SpecialState
{
  std::uint8_t state;
  std::uint16_t plane_a;
  std::int32_t scroll_a;
  std::uint16_t plane_b;
};
inline constexpr SpecialState SPECIAL_STATES[] = {
    {0, 0x4000, 0x100, 0xE000},
    {12, 0x6000, 0x100, 0xC000},
    {28, 0xA000, 0, 0xE000},
};

// The sprite frames of the maze's blocks, the results screen and the continue screen: one
// mappings table each, frames of a few pieces.
struct Piece
{
  std::int8_t x, y;
  std::uint8_t columns, rows;
  std::uint16_t word;
};
std::vector<std::vector<Piece>> BlockFrames();    // the maze's mappings (three frames)
std::vector<std::vector<Piece>> ResultFrames();   // nine frames
std::vector<std::vector<Piece>> EmeraldFrames();  // six frames
std::vector<std::vector<Piece>> ContinueFrames(); // eight frames
// Block id k (1-4E): frame (k - 1) % 3 of BlockFrames, art word BlockArt(k).
std::uint16_t BlockArt(std::uint8_t id);

} // namespace sonic1_synthetic

// The scenic level: the image of game 1 or 2 whose Labyrinth act 1 is drawn from tiles made
// to look like a level, with made-up palettes for Sonic (entry 4), Labyrinth (6), its water
// (12) and Sonic under water (16). Its start view shows the water line at row 160.
std::vector<std::uint8_t> ScenicSonic1Image(int game = 1);
