#include "model/color_codec.h"

namespace {

std::uint8_t Clamped(std::uint8_t level)
{
  return level > MAX_LEVEL ? MAX_LEVEL : level;
}

} // namespace

PaletteColor DecodeColorWord(std::uint8_t first, std::uint8_t second)
{
  // Each level sits in bits 3-1 of its nibble; halving the nibble drops the unused bit 0.
  PaletteColor color;
  color.Blue = static_cast<std::uint8_t>((first & 0x0Fu) >> 1);
  color.Green = static_cast<std::uint8_t>((second >> 4) >> 1);
  color.Red = static_cast<std::uint8_t>((second & 0x0Fu) >> 1);
  return color;
}

ColorWord EncodeColorWord(const PaletteColor& color)
{
  const unsigned red = Clamped(color.Red);
  const unsigned green = Clamped(color.Green);
  const unsigned blue = Clamped(color.Blue);
  return {static_cast<std::uint8_t>(2u * blue), static_cast<std::uint8_t>(2u * red + 32u * green)};
}

ScreenColor ToScreenColor(const PaletteColor& color, const LevelTable& levels)
{
  // Intensities come from the table, so before the table is filled every color shows black.
  const auto intensity = [&levels](std::uint8_t level) {
    return static_cast<std::uint32_t>(levels[Clamped(level)]) & 0xFFu;
  };
  return intensity(color.Red) | intensity(color.Green) << 8 | intensity(color.Blue) << 16;
}

PaletteColor FromScreenColor(std::int32_t value)
{
  const auto bits = static_cast<std::uint32_t>(value);
  PaletteColor color;
  color.Red = static_cast<std::uint8_t>((bits & 0xFFu) / 32u);
  color.Green = static_cast<std::uint8_t>(((bits >> 8) & 0xFFu) / 32u);
  color.Blue = static_cast<std::uint8_t>(((bits >> 16) & 0xFFu) / 32u);
  return color;
}
