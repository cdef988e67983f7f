#include "level/level_picture.h"

#include <algorithm>

namespace {

constexpr std::uint8_t VALUE_MASK = 0x7F; // a plane's pixel without its priority bit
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

// The view pixel of one plane pixel: the cell, or transparent for color 0 and empty space.
inline std::uint8_t PlaneValue(std::uint8_t pixel)
{
  return static_cast<std::uint8_t>(pixel & VALUE_MASK);
}

inline bool Opaque(std::uint8_t pixel)
{
  return (pixel & VALUE_MASK) != PIXEL_TRANSPARENT;
}

inline bool High(std::uint8_t pixel)
{
  return (pixel & PIXEL_HIGH_PRIORITY) != 0;
}

// The console's order, back to front: background low, foreground low, background high,
// foreground high. The frontmost opaque pixel shows.
inline std::uint8_t Composed(std::uint8_t fg, std::uint8_t bg)
{
  const bool fg_opaque = Opaque(fg);
  const bool bg_opaque = Opaque(bg);
  if (fg_opaque && High(fg))
    return PlaneValue(fg);
  if (bg_opaque && High(bg))
    return PlaneValue(bg);
  if (fg_opaque)
    return PlaneValue(fg);
  if (bg_opaque)
    return PlaneValue(bg);
  return PIXEL_TRANSPARENT;
}

void CountPlane(const std::vector<std::uint8_t>& plane, std::array<std::uint64_t, 64>& counts)
{
  // Four histograms side by side keep runs of equal pixels from stalling on one counter.
  std::array<std::array<std::uint64_t, 256>, 4> partial{};
  const std::size_t size = plane.size();
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    ++partial[0][plane[i]];
    ++partial[1][plane[i + 1]];
    ++partial[2][plane[i + 2]];
    ++partial[3][plane[i + 3]];
  }
  for (; i < size; ++i)
    ++partial[0][plane[i]];
  counts.fill(0);
  for (const auto& histogram : partial) {
    for (std::size_t value = 0; value < 256; ++value) {
      const std::size_t cell = value & VALUE_MASK;
      if (cell < counts.size())
        counts[cell] += histogram[value];
    }
  }
}

} // namespace

std::vector<std::uint8_t> ComposeView(const ActPicture& picture, PlaneView view)
{
  const std::size_t size = std::size_t{picture.Width} * picture.Height;
  std::vector<std::uint8_t> out(size, PIXEL_TRANSPARENT);
  const bool has_fg = picture.Foreground.size() >= size;
  const bool has_bg = picture.Background.size() >= size;
  if (view == PlaneView::Foreground || (view == PlaneView::Both && !has_bg)) {
    if (has_fg) {
      for (std::size_t i = 0; i < size; ++i)
        out[i] = PlaneValue(picture.Foreground[i]);
    }
  } else if (view == PlaneView::Background || !has_fg) {
    if (has_bg) {
      for (std::size_t i = 0; i < size; ++i)
        out[i] = PlaneValue(picture.Background[i]);
    }
  } else {
    const std::uint8_t* fg = picture.Foreground.data();
    const std::uint8_t* bg = picture.Background.data();
    for (std::size_t i = 0; i < size; ++i)
      out[i] = Composed(fg[i], bg[i]);
  }
  return out;
}

ViewColors ColorsOfAct(const PaletteStore& store, const LevelAct& act)
{
  ViewColors colors;
  colors.fill(MAGENTA);
  for (std::size_t line = 0; line < act.Lines.size(); ++line) {
    const LineSource& source = act.Lines[line];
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
  // The level start-up code sets the backdrop to line 3 color 0.
  colors[PIXEL_TRANSPARENT] = colors[2 * COLORS_PER_LINE];
  return colors;
}

void Recolor(std::span<const std::uint8_t> view, std::uint32_t view_width, std::uint32_t x,
             std::uint32_t y, std::uint32_t width, std::uint32_t height, const ViewColors& colors,
             std::uint32_t* out, std::size_t out_stride)
{
  if (view_width == 0 || out == nullptr)
    return;
  const std::size_t view_height = view.size() / view_width;
  if (x >= view_width || y >= view_height)
    return;
  width = std::min<std::uint32_t>(width, view_width - x);
  height = static_cast<std::uint32_t>(std::min<std::size_t>(height, view_height - y));
  // Every byte value has a color, so a plane's pixel (priority bit set) or a stray value
  // never reads outside the table: values past the backdrop fold onto their cell.
  std::array<std::uint32_t, 256> lut;
  for (std::size_t value = 0; value < lut.size(); ++value) {
    const std::size_t cell = value & VALUE_MASK;
    lut[value] = cell <= PIXEL_TRANSPARENT ? colors[cell] : colors[PIXEL_TRANSPARENT];
  }
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* source = view.data() + (std::size_t{y} + row) * view_width + x;
    std::uint32_t* target = out + std::size_t{row} * out_stride;
    for (std::uint32_t i = 0; i < width; ++i)
      target[i] = lut[source[i]];
  }
}

CellUsage CountUsage(const ActPicture& picture)
{
  CellUsage usage;
  CountPlane(picture.Foreground, usage.Foreground);
  CountPlane(picture.Background, usage.Background);
  return usage;
}
