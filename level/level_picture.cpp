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

std::vector<BandColors> ColorsOfScene(const PaletteStore& store, const LevelScene& scene)
{
  std::vector<BandColors> colors;
  for (const ColorBand& band : scene.Bands()) {
    ViewColors view = ColorsOfLines(store, band.Lines, band.Backdrop);
    for (std::size_t line = 0; line < band.Code.size(); ++line) {
      const CodeColors& code = band.Code[line];
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        if ((code.Mask >> color) & 1u) {
          const std::uint16_t word = code.Words[color];
          view[line * COLORS_PER_LINE + color] =
              ToArgb(ToScreenColor(DecodeColorWord(static_cast<std::uint8_t>(word >> 8),
                                                   static_cast<std::uint8_t>(word)),
                                   store.Levels));
        }
    }
    const std::uint8_t backdrop = band.Backdrop < PIXEL_TRANSPARENT ? band.Backdrop : BACKDROP_CELL;
    view[PIXEL_TRANSPARENT] = view[backdrop];
    colors.push_back({band.Top, view, backdrop});
  }
  return colors;
}
