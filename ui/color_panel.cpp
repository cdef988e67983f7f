#include "ui/color_panel.h"

#include <cmath>

#include <QPainter>

namespace {

// Dark enough to part two neighbours of one color, opaque so that it reads the same on every
// color and on every screen.
constexpr QRgb BORDER_COLOR = 0xFF303030u;

int RoundEdge(qreal position)
{
  return static_cast<int>(std::lround(position));
}

} // namespace

QColor ToQColor(ScreenColor color)
{
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

QRect DevicePixelRect(QPoint origin, QSize size, qreal ratio)
{
  const int left = RoundEdge(origin.x() * ratio);
  const int top = RoundEdge(origin.y() * ratio);
  const int right = RoundEdge((origin.x() + size.width()) * ratio);
  const int bottom = RoundEdge((origin.y() + size.height()) * ratio);
  return QRect(left, top, right - left, bottom - top);
}

ColorPanel::ColorPanel(ScreenColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorPanel::SetColor(ScreenColor color)
{
  m_color = color;
  update();
  emit ColorAssigned(color);
}

void ColorPanel::paintEvent(QPaintEvent*)
{
  // At a fractional scale (1.5) a panel's logical edges fall between device pixels, and a fill
  // of its logical rectangle leaves the pixel row that its clip rounds to unpainted: a sliver
  // of the neighbour, a missing edge. So paint in the window's device pixels: the painter is
  // moved there, and the panel fills exactly the whole pixels that it owns.
  const qreal ratio = devicePixelRatioF();
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.translate(-origin);
  painter.scale(1.0 / ratio, 1.0 / ratio);

  const QRect owned = DevicePixelRect(origin, size(), ratio);
  painter.fillRect(owned, ToQColor(m_color));
  QPen border(QColor::fromRgb(BORDER_COLOR));
  border.setCosmetic(true); // one device pixel wide at every scale
  border.setWidth(1);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(owned.adjusted(0, 0, -1, -1));
  PaintMarks(painter, owned);
}

void ColorPanel::PaintMarks(QPainter&, const QRect&) {}
