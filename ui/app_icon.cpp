#include "ui/app_icon.h"

#include <algorithm>
#include <array>

#include <QPixmap>

namespace {

// The icon's 16 colors: transparent, the outline, 13 swatch colors at the console's own
// intensities (multiples of 32), and the editor's magenta "no color here" marker.
constexpr std::array<QRgb, 16> ICON_COLORS = {
    0x00000000u, 0xFF000000u,                           // transparent, outline
    0xFF000060u, 0xFF0040C0u, 0xFF4080E0u, 0xFFA0C0E0u, // blues
    0xFFA00000u, 0xFFE04020u, 0xFFE0A060u, 0xFFE0E0A0u, // reds to sand
    0xFF006000u, 0xFF20A020u, 0xFF80E040u,              // greens
    0xFF606060u, 0xFFC0C0C0u,                           // grays
    0xFFFF00FFu,                                        // marker
};
// Color indexes of the 4 x 4 swatches, one row per palette line.
constexpr std::array<std::array<uint, 4>, 4> ICON_CELLS = {{
    {2, 3, 4, 5},
    {6, 7, 8, 9},
    {10, 11, 12, 9},
    {13, 14, 8, 15},
}};

// The drawing at `size` pixels: a margin, an outline `line` pixels thick, and the grid inside.
struct IconGeometry
{
  int margin;
  int line;
  int first; // first pixel of the outline
  int last;  // last pixel of the outline
  int inner; // pixels between the outline's two sides

  explicit IconGeometry(int size)
      : margin(size >= 32 ? size / 32 : 0), line(std::max(1, size / 32)), first(margin),
        last(size - 1 - margin), inner(last - first + 1 - 2 * line)
  {}
  // The left (or top) pixel of grid column (or row) k, 0 to 4.
  int Edge(int k) const { return first + line + inner * k / 4; }
};

} // namespace

QImage AppIconImage(int size)
{
  QImage image(size, size, QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(ICON_COLORS.begin(), ICON_COLORS.end()));
  image.fill(0);

  const IconGeometry g(size);
  for (int y = g.first; y <= g.last; ++y)
    for (int x = g.first; x <= g.last; ++x)
      image.setPixel(x, y, 1);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const uint index = ICON_CELLS[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      for (int y = g.Edge(row); y < g.Edge(row + 1); ++y)
        for (int x = g.Edge(col); x < g.Edge(col + 1); ++x)
          image.setPixel(x, y, index);
    }
  return image;
}

QString AppIconSvg()
{
  // Drawn on a 64-unit square, as the 64-pixel image is.
  constexpr int size = 64;
  const IconGeometry g(size);
  auto hex = [](QRgb rgb) { return QString("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QChar('0')); };
  QString svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                        "viewBox=\"0 0 %1 %1\">\n")
                    .arg(size);
  const int outline = g.last - g.first + 1;
  svg += QString("  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" fill=\"%3\"/>\n")
             .arg(g.first)
             .arg(outline)
             .arg(hex(ICON_COLORS[1]));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const uint index = ICON_CELLS[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      svg += QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                 .arg(g.Edge(col))
                 .arg(g.Edge(row))
                 .arg(g.Edge(col + 1) - g.Edge(col))
                 .arg(g.Edge(row + 1) - g.Edge(row))
                 .arg(hex(ICON_COLORS[index]));
    }
  svg += "</svg>\n";
  return svg;
}

QIcon AppIcon()
{
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(AppIconImage(16)));
  icon.addPixmap(QPixmap::fromImage(AppIconImage(32)));
  return icon;
}
