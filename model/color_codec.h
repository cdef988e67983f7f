#pragma once

#include <array>
#include <cstdint>

// One color at the console's precision: three levels 0 to 7.
struct PaletteColor
{
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

// A display color 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
using ScreenColor = std::uint32_t;

// Painted on swatches of lines a palette lacks. No level maps to it: the brightest level
// shows as 224, never 255, so magenta always means "no color here".
inline constexpr ScreenColor MARKER_COLOR = 0x00FF00FFu;

inline constexpr int LEVEL_COUNT = 8;
inline constexpr std::uint8_t MAX_LEVEL = 7;

// Screen intensity of each level, row i = 32 * i.
using LevelTable = std::array<std::int32_t, LEVEL_COUNT>;

// The two bytes of a ROM color word in file order: 0000BBB0 then GGG0RRR0.
struct ColorWord
{
  std::uint8_t First = 0;
  std::uint8_t Second = 0;

  friend bool operator==(const ColorWord&, const ColorWord&) = default;
};

// Levels of a ROM color word. Bits that carry no level (the first byte's high nibble and
// bit 0 of each nibble) are ignored. Inline: loading decodes a few thousand words.
constexpr PaletteColor DecodeColorWord(std::uint8_t first, std::uint8_t second)
{
  // Each level sits in bits 3-1 of its nibble; halving the nibble drops the unused bit 0.
  return {static_cast<std::uint8_t>((second >> 1) & 7u), static_cast<std::uint8_t>(second >> 5),
          static_cast<std::uint8_t>((first >> 1) & 7u)};
}

// The ROM color word of a color; carry-nothing bits are written as 0. A level above 7 has no
// place in the three bits of its field and is written as 7.
constexpr ColorWord EncodeColorWord(const PaletteColor& color)
{
  const auto clamped = [](std::uint8_t level) -> unsigned { return level > 7 ? 7u : level; };
  return {static_cast<std::uint8_t>(2u * clamped(color.Blue)),
          static_cast<std::uint8_t>(2u * clamped(color.Red) + 32u * clamped(color.Green))};
}

// The display color of a color through the level table; a level above 7 shows as level 7.
ScreenColor ToScreenColor(const PaletteColor& color, const LevelTable& levels);

// Levels from a display color: the top three bits of each 8-bit intensity. Only the low
// 24 bits of the value count.
PaletteColor FromScreenColor(std::int32_t value);
