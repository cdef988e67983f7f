#pragma once

// The sprites of an act, by game family: what opening a view asks each family for. Each
// family's part reads the act's lists (object layout, rings), draws the objects its table
// knows through the engine of level/sprites.h, lists the others, and stands the characters
// at the start.

#include <cstdint>
#include <span>

#include "level/level_reader.h"
#include "level/sprites.h"

// The start view's top-left corner in level pixels: where objects drawn in screen coordinates
// stand.
struct ActCamera
{
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// The act's sprites: characters, objects and rings with their tiles. Where the act's lists
// cannot be read, no pieces and the reason in Problem; never throws.
ActSprites LoadActSprites(std::span<const std::uint8_t> image, const PaletteStore& store,
                          const EntryView& view, DecodeCache& cache, const LevelData& data,
                          const ActCamera& camera);

// The families' parts. Each throws LevelFailure where the act's lists do not read.
ActSprites LoadSonic1Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache, const LevelData& data, const ActCamera& camera);
ActSprites LoadSonic2Sprites(const Reader& in, std::uint8_t game, const EntryView& view,
                             DecodeCache& cache, const LevelData& data, const ActCamera& camera);
ActSprites LoadSonic3KSprites(const Reader& in, std::uint8_t game, const EntryView& view,
                              DecodeCache& cache, const LevelData& data, const ActCamera& camera);
