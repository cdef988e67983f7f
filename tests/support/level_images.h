#pragma once

// Synthetic game images with level data: the game's header and palette table (as
// BuildGameImage makes them) plus level tables at the game's own offsets, pointing at art,
// blocks, chunks and layouts encoded in the game's formats. Every act any palette entry
// paints has data. The content is made up (no game data) but follows rules the tests can
// recompute: SyntheticActData gives what an act's data decodes to.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/palette_store.h"

struct SyntheticLevelOptions
{
  int Sonic2Release = 1; // game 3: the release digits "-00", "-01" or "-02"
  bool LockOn = true;    // game 6: the 4 MiB lock-on image; false: Sonic & Knuckles alone
  bool Largest = false;  // the largest act there is: layouts and limits of 16384 x 2048 pixels
  bool OddSize = false;  // limits one pixel short: the act ends inside a tile, both ways
};

// The image of game 1 to 6.
std::vector<std::uint8_t> SyntheticLevelImage(int game, const SyntheticLevelOptions& options = {});

// A store as loading that image leaves it, without a file or label files: the game, the
// image's size, every entry's line count and slot (entries sharing an address share one),
// names "Palette k", and colors that differ from cell to cell.
PaletteStore SyntheticLevelStore(int game, std::size_t image_size);

// What an act's data decodes to in that image, for checks that recompute pixels.
struct SyntheticActData
{
  std::vector<std::uint8_t> Vram;   // 64 KiB
  std::vector<std::uint8_t> Blocks; // big-endian words
  std::vector<std::uint8_t> Chunks; // big-endian words
  std::uint32_t ChunkSize = 128;
  bool Sonic1 = false; // chunk words flip with bits 11/12 and layout ids count from 1
  std::uint32_t FgColumns = 0, FgRows = 0, BgColumns = 0, BgRows = 0;
  std::vector<std::int16_t> Fg, Bg; // chunk numbers, -1 for none
  std::int32_t StartX = 0, StartY = 0, MaxX = 0, MaxY = 0;
};
SyntheticActData SyntheticAct(int game, std::uint8_t zone, std::uint8_t act, std::uint16_t slot,
                              bool knuckles = false, const SyntheticLevelOptions& options = {});

// The color (0-15) of pixel (x, y) of tile `tile` of art `variant`: the rule every art
// stream of the builder follows.
std::uint8_t SyntheticTilePixel(int variant, std::uint32_t tile, std::uint32_t x, std::uint32_t y);

// Where the builder puts things a test may want to break or check.
inline constexpr std::uint32_t SYNTHETIC_KNUCKLES_START_X = 0x1A0;
