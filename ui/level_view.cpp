#include "ui/level_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include "ui/color_panel.h"

namespace {

// Around a picture smaller than the viewport: dark, so that the act's own edges show.
constexpr QRgb SURROUND_COLOR = 0xFF202020u;
// Half a blink: long enough to see either phase, short enough to catch the eye.
constexpr int BLINK_MS = 450;
constexpr int WHEEL_STEP = 120; // one notch of a common wheel

int Floor(qreal value, int scale)
{
  return static_cast<int>(std::floor(value / scale));
}

} // namespace

LevelView::LevelView(QWidget* parent) : QAbstractScrollArea(parent)
{
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::CrossCursor);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_scroll_target.reset(); });
  m_blink.setInterval(BLINK_MS);
  connect(&m_blink, &QTimer::timeout, this, &LevelView::Blink);
  m_colors.fill(0xFF000000u);
  m_shown_colors = m_colors;
}

void LevelView::SetView(std::vector<std::uint8_t> view, std::uint32_t width, std::uint32_t height)
{
  m_view = std::move(view);
  m_width = m_view.size() >= std::size_t{width} * height ? width : 0;
  m_height = m_width != 0 ? height : 0;
  UpdateScrollBars();
  viewport()->update();
}

std::optional<std::uint8_t> LevelView::ValueAt(QPoint pixel) const
{
  if (pixel.x() < 0 || pixel.y() < 0 || static_cast<std::uint32_t>(pixel.x()) >= m_width ||
      static_cast<std::uint32_t>(pixel.y()) >= m_height)
    return std::nullopt;
  return m_view[static_cast<std::size_t>(pixel.y()) * m_width +
                static_cast<std::size_t>(pixel.x())];
}

void LevelView::SetColors(const ViewColors& colors)
{
  m_colors = colors;
  UpdateShownColors();
}

int LevelView::DeviceScale() const
{
  return std::max(1, static_cast<int>(std::lround(m_zoom * viewport()->devicePixelRatioF())));
}

void LevelView::SetZoom(int zoom, std::optional<QPoint> anchor)
{
  zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  if (zoom == m_zoom)
    return;
  const QPoint point = anchor.value_or(viewport()->rect().center());
  // The level point under the anchor, in level pixels with their fraction.
  const QRect owned = OwnedDeviceRect();
  const qreal ratio = viewport()->devicePixelRatioF();
  const QPointF device = (QPointF(point) + viewport()->mapTo(window(), QPoint(0, 0))) * ratio;
  const QPointF level = (device - QPointF(PictureOrigin(owned))) / DeviceScale();

  m_zoom = zoom;
  m_scroll_target.reset();
  UpdateScrollBars();
  const QPointF offset = device - QPointF(owned.topLeft());
  horizontalScrollBar()->setValue(
      static_cast<int>(std::lround(level.x() * DeviceScale() - offset.x())));
  verticalScrollBar()->setValue(
      static_cast<int>(std::lround(level.y() * DeviceScale() - offset.y())));
  updateGeometry();
  viewport()->update();
}

void LevelView::ScrollToPixel(QPoint pixel)
{
  m_scroll_target = pixel;
  horizontalScrollBar()->setValue(pixel.x() * DeviceScale());
  verticalScrollBar()->setValue(pixel.y() * DeviceScale());
}

QPoint LevelView::TopLeftPixel() const
{
  const int scale = DeviceScale();
  return QPoint(horizontalScrollBar()->value() / scale, verticalScrollBar()->value() / scale);
}

std::optional<QPoint> LevelView::PixelAt(QPointF viewport_point) const
{
  const qreal ratio = viewport()->devicePixelRatioF();
  const QPointF device = (viewport_point + viewport()->mapTo(window(), QPoint(0, 0))) * ratio;
  const QPointF inside = device - QPointF(PictureOrigin(OwnedDeviceRect()));
  const int scale = DeviceScale();
  const QPoint pixel(Floor(inside.x(), scale), Floor(inside.y(), scale));
  if (!ValueAt(pixel))
    return std::nullopt;
  return pixel;
}

QPoint LevelView::ViewportPointOf(QPoint pixel) const
{
  const int scale = DeviceScale();
  const QPointF device =
      QPointF(PictureOrigin(OwnedDeviceRect()) + pixel * scale) + QPointF(scale, scale) / 2.0;
  const QPointF point =
      device / viewport()->devicePixelRatioF() - QPointF(viewport()->mapTo(window(), QPoint(0, 0)));
  return QPoint(static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y())));
}

void LevelView::SetMarkedCells(CellMask cells)
{
  if (cells == m_marked)
    return;
  m_marked = cells;
  m_blink_on = cells != 0;
  if (cells != 0)
    m_blink.start();
  else
    m_blink.stop();
  UpdateShownColors();
}

std::uint32_t LevelView::MarkColor(std::uint32_t color)
{
  const std::uint32_t red = (color >> 16) & 0xFFu;
  const std::uint32_t green = (color >> 8) & 0xFFu;
  const std::uint32_t blue = color & 0xFFu;
  // Black on light colors, white on dark ones, by the eye's weighting of the three.
  return 299 * red + 587 * green + 114 * blue >= 128 * 1000 ? 0xFF000000u : 0xFFFFFFFFu;
}

void LevelView::UpdateShownColors()
{
  m_shown_colors = m_colors;
  if (m_marked != 0 && m_blink_on) {
    for (std::size_t cell = 0; cell < 64; ++cell)
      if ((m_marked >> cell) & 1u)
        m_shown_colors[cell] = MarkColor(m_colors[cell]);
    // A transparent pixel shows the backdrop, line 3 color 0.
    if ((m_marked >> 32) & 1u)
      m_shown_colors[PIXEL_TRANSPARENT] = MarkColor(m_colors[PIXEL_TRANSPARENT]);
  }
  viewport()->update();
}

void LevelView::Blink()
{
  m_blink_on = !m_blink_on;
  UpdateShownColors();
}

QRect LevelView::OwnedDeviceRect() const
{
  const QWidget& port = *viewport();
  return DevicePixelRect(port.mapTo(port.window(), QPoint(0, 0)), port.size(),
                         port.devicePixelRatioF());
}

QPoint LevelView::PictureOrigin(const QRect& owned) const
{
  const int scale = DeviceScale();
  const auto place = [](int picture, int room, int scrolled) {
    // A picture smaller than the viewport sits in its middle; a larger one scrolls.
    return picture < room ? (room - picture) / 2 : -scrolled;
  };
  return owned.topLeft() + QPoint(place(static_cast<int>(m_width) * scale, owned.width(),
                                        horizontalScrollBar()->value()),
                                  place(static_cast<int>(m_height) * scale, owned.height(),
                                        verticalScrollBar()->value()));
}

void LevelView::UpdateScrollBars()
{
  m_ratio = viewport()->devicePixelRatioF();
  const int scale = DeviceScale();
  const QRect owned = OwnedDeviceRect();
  const auto set = [scale](QScrollBar& bar, int picture, int room) {
    bar.setRange(0, std::max(0, picture - room));
    bar.setPageStep(std::max(1, room));
    bar.setSingleStep(8 * scale);
  };
  set(*horizontalScrollBar(), static_cast<int>(m_width) * scale, owned.width());
  set(*verticalScrollBar(), static_cast<int>(m_height) * scale, owned.height());
}

QSize LevelView::viewportSizeHint() const
{
  // The start view, whole: 320 x 224 level pixels at the zoom.
  const qreal ratio = viewport()->devicePixelRatioF();
  const auto logical = [this, ratio](std::uint32_t pixels) {
    return static_cast<int>(std::ceil(static_cast<qreal>(pixels) * DeviceScale() / ratio));
  };
  return QSize(logical(START_VIEW_WIDTH), logical(START_VIEW_HEIGHT));
}

void LevelView::resizeEvent(QResizeEvent* event)
{
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  if (m_scroll_target)
    ScrollToPixel(*m_scroll_target);
}

void LevelView::scrollContentsBy(int, int)
{
  viewport()->update();
}

void LevelView::paintEvent(QPaintEvent* event)
{
  ++m_paint_count;
  QWidget& port = *viewport();
  const qreal ratio = port.devicePixelRatioF();
  if (ratio != m_ratio) // moved to a screen of another scale
    UpdateScrollBars();

  // Painted in the window's device pixels (as ColorPanel does), so that each level pixel covers
  // exactly `scale` whole device pixels each way at every screen scale.
  const QPoint origin = port.mapTo(port.window(), QPoint(0, 0));
  QPainter painter(&port);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.translate(-origin);
  painter.scale(1.0 / ratio, 1.0 / ratio);
  const QRect owned = DevicePixelRect(origin, port.size(), ratio);
  const QRect dirty =
      DevicePixelRect(origin + event->rect().topLeft(), event->rect().size(), ratio) & owned;

  const int scale = DeviceScale();
  const QPoint corner = PictureOrigin(owned);
  const QRect picture(corner,
                      QSize(static_cast<int>(m_width) * scale, static_cast<int>(m_height) * scale));
  const QRect shown = dirty & picture;
  for (const QRect& around : QRegion(dirty).subtracted(QRegion(shown)))
    painter.fillRect(around, QColor::fromRgb(SURROUND_COLOR));
  if (shown.isEmpty())
    return;

  // The level pixels that the dirty rectangle touches, whole.
  const int left = (shown.left() - corner.x()) / scale;
  const int top = (shown.top() - corner.y()) / scale;
  const int width = (shown.right() - corner.x()) / scale + 1 - left;
  const int height = (shown.bottom() - corner.y()) / scale + 1 - top;
  if (m_frame.width() < width || m_frame.height() < height)
    m_frame = QImage(std::max(width, m_frame.width()), std::max(height, m_frame.height()),
                     QImage::Format_RGB32);
  Recolor(m_view, m_width, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
          static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), m_shown_colors,
          reinterpret_cast<std::uint32_t*>(m_frame.bits()),
          static_cast<std::size_t>(m_frame.bytesPerLine()) / sizeof(std::uint32_t));
  painter.drawImage(
      QRect(corner.x() + left * scale, corner.y() + top * scale, width * scale, height * scale),
      m_frame, QRect(0, 0, width, height));
}

void LevelView::mouseMoveEvent(QMouseEvent* event)
{
  emit PixelPointed(PixelAt(event->position()));
}

void LevelView::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (const std::optional<QPoint> pixel = PixelAt(event->position()))
    emit PixelClicked(*pixel);
  event->accept();
}

void LevelView::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    event->accept(); // the press picked; the release ends the click
  else
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LevelView::wheelEvent(QWheelEvent* event)
{
  if (!event->modifiers().testFlag(Qt::ControlModifier)) {
    m_wheel_rest = 0;
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Fine-grained wheels and touchpads send parts of a notch; a step is a whole notch.
  m_wheel_rest += event->angleDelta().y();
  const int steps = m_wheel_rest / WHEEL_STEP;
  m_wheel_rest -= steps * WHEEL_STEP;
  if (steps != 0)
    emit ZoomWheel(steps, event->position().toPoint());
  event->accept();
}

bool LevelView::viewportEvent(QEvent* event)
{
  if (event->type() == QEvent::Leave)
    emit PixelPointed(std::nullopt);
  return QAbstractScrollArea::viewportEvent(event);
}
