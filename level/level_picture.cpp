#include "level/level_picture.h"

namespace {

constexpr std::uint32_t OPAQUE = 0xFF000000u;
constexpr std::uint32_t MAGENTA = OPAQUE | 0xFF00FFu;

// 0x00BBGGRR (the store's screen color) as 0xFFRRGGBB.
std::uint32_t ToArgb(ScreenColor color)
{
  const std::uint32_t red = color & 0xFFu;
  const std::uint32_t green = (color >> 8) & 0xFFu;
  const std::uint32_t blue = (color >> 16) & 0xFFu;
  return OPAQUE | red << 16 | green << 8 | blue;
}

} // namespace

ViewColors ColorsOfLines(const PaletteStore& store, const ScreenLines& lines, std::uint8_t backdrop)
{
  ViewColors colors;
  colors.fill(MAGENTA);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const LineSource& source = lines[line];
    if (source.Entry == 0 || source.Entry >= store.Entries.size())
      continue;
    const PaletteEntry& entry = store.Entries[source.Entry];
    // A row the entry does not have shows the marker, as the window's swatches do.
    if (source.Line < 1 || source.Line > entry.LineCount || source.Line > MAX_LINE)
      continue;
    for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
      const PaletteColor* cell = SlotCell(store, entry.Slot, source.Line, color);
      if (cell != nullptr)
        colors[line * COLORS_PER_LINE + color] = ToArgb(ToScreenColor(*cell, store.Levels));
    }
  }
  // The level start-up code sets the backdrop to line 3 color 0; some screens to another cell.
  colors[PIXEL_TRANSPARENT] = colors[backdrop < PIXEL_TRANSPARENT ? backdrop : BACKDROP_CELL];
  return colors;
}

ViewColors ColorsOfBand(const PaletteStore& store, const ColorBand& band)
{
  ViewColors colors = ColorsOfLines(store, band.Lines, band.Backdrop);
  const auto put = [&](std::size_t cell, std::uint16_t word) {
    const PaletteColor color = DecodeColorWord(static_cast<std::uint8_t>(word >> 8),
                                               static_cast<std::uint8_t>(word & 0xFF));
    colors[cell] = ToArgb(ToScreenColor(color, store.Levels));
  };
  for (std::size_t line = 0; line < band.Code.size(); ++line)
    for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
      if ((band.Code[line].Mask >> color) & 1u)
        put(line * COLORS_PER_LINE + color, band.Code[line].Words[color]);
  for (const CellPatch& patch : band.Patches)
    if (patch.Cell < 64)
      put(patch.Cell, patch.Color);
  colors[PIXEL_TRANSPARENT] =
      colors[band.Backdrop < PIXEL_TRANSPARENT ? band.Backdrop : BACKDROP_CELL];
  return colors;
}

std::vector<BandColors> ColorsOfScene(const PaletteStore& store, const LevelScene& scene)
{
  std::vector<BandColors> colors;
  for (const ColorBand& band : scene.Bands())
    colors.push_back({band.Top, ColorsOfBand(store, band),
                      band.Backdrop < PIXEL_TRANSPARENT ? band.Backdrop : BACKDROP_CELL});
  return colors;
}
