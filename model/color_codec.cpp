#include "model/color_codec.h"

namespace {

std::uint8_t Clamped(std::uint8_t level)
{
  return level > MAX_LEVEL ? MAX_LEVEL : level;
}

} // namespace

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
