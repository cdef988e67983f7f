#pragma once

// A screen of the game's own built the way the game builds it: art decoded into video memory,
// plane maps (Enigma, or words as stored) written into the two planes' name tables, each plane
// scrolled as on the screen's first steady frame. Also a sheet of tiles, for art that the game
// arranges by code frame by frame and keeps no map of.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "level/level_reader.h"

enum class ScreenPlane
{
  Foreground, // plane A
  Background  // plane B
};

class ScreenBuilder
{
public:
  // A picture of `width` x `height` pixels (the console's 320 x 224 unless a screen is larger);
  // both planes 64 x 32 cells, empty, unscrolled; video memory all color 0.
  ScreenBuilder(const Reader& in, DecodeCache& cache, std::uint8_t game,
                std::uint32_t width = START_VIEW_WIDTH, std::uint32_t height = START_VIEW_HEIGHT);

  // Art in one of the games' formats, decoded from `address` into video memory from tile `tile`
  // on. `what` names it in errors ("title screen art").
  void Art(DecodeCache::Format format, std::uint64_t address, std::uint16_t tile, const char* what);
  // `bytes` bytes of uncompressed art from `address`, from tile `tile` on.
  void PlainArt(std::uint64_t address, std::size_t bytes, std::uint16_t tile, const char* what);
  // Art already at hand (a tile made by code, say), from tile `tile` on.
  void ArtBytes(std::span<const std::uint8_t> bytes, std::uint16_t tile);

  // A plane's size in cells (32, 64 or 128 across; 32, 64 or 128 down, as the console allows).
  // Clears it.
  void PlaneSize(ScreenPlane plane, std::uint32_t columns, std::uint32_t rows);
  // An Enigma plane map decoded with start word `base`, `columns` x `rows` cells, written into
  // the plane from cell (column, row) on. Cells past the plane's edge wrap, as on the console.
  void EnigmaMap(ScreenPlane plane, std::uint64_t address, std::uint16_t base, std::uint32_t column,
                 std::uint32_t row, std::uint32_t columns, std::uint32_t rows, const char* what);
  // A map of big-endian words as stored at `address`, each plus `add` (the game adds an art
  // tile to each word as it copies them), written as EnigmaMap writes.
  void PlainMap(ScreenPlane plane, std::uint64_t address, std::uint16_t add, std::uint32_t column,
                std::uint32_t row, std::uint32_t columns, std::uint32_t rows, const char* what);
  // Name-table words at hand, row by row, `columns` a row.
  void Words(ScreenPlane plane, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
             std::span<const std::uint16_t> words);
  // Every cell of the plane holds `word`.
  void Fill(ScreenPlane plane, std::uint16_t word);
  // The plane's scroll on the first steady frame: screen pixel (0, 0) shows plane pixel
  // (x, y). The plane repeats both ways, as the console's do.
  void Scroll(ScreenPlane plane, std::int32_t x, std::int32_t y);

  const std::vector<std::uint8_t>& Vram() const { return m_vram; }

  // The scene's parts: both planes, the sprites' tiles (the same video memory), the picture's
  // size, the start view at its top left. The caller adds the bands.
  SceneParts Finish();

private:
  struct Plane
  {
    std::uint32_t columns = 64;
    std::uint32_t rows = 32;
    std::vector<std::uint16_t> words = std::vector<std::uint16_t>(64 * 32, 0);
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  Plane& PlaneOf(ScreenPlane plane) { return plane == ScreenPlane::Foreground ? m_a : m_b; }
  void Put(Plane& plane, std::uint32_t column, std::uint32_t row, std::uint16_t word);

  const Reader& m_in;
  DecodeCache& m_cache;
  std::uint8_t m_game;
  std::uint32_t m_width;
  std::uint32_t m_height;
  std::vector<std::uint8_t> m_vram;
  Plane m_a;
  Plane m_b;
};

// A sheet of tiles for art that the game builds screens or sprites from by code: tiles
// `first` to `first + count - 1` of `vram`, `columns` tiles a row in their order, each in
// screen line `line` (0-3), as the foreground plane. The picture is the sheet's size, at least
// the start view's.
SceneParts TileSheet(std::span<const std::uint8_t> vram, std::uint16_t first, std::uint16_t count,
                     std::uint8_t line, std::uint32_t columns = 32);
