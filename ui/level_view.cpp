#include "ui/level_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QElapsedTimer>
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
// Where a region is not drawn yet.
constexpr std::uint32_t PENDING_COLOR = 0xFF383838u;
// Regions kept: more than a maximized window shows at 1x with a ring of regions around it.
constexpr std::size_t REGIONS_KEPT = 96;
// A paint draws at least this many missing regions (what a start view covers), and more only
// while it has taken less than PAINT_MS; idle time draws for IDLE_MS at a time. Either stays
// well inside a frame.
constexpr int PAINT_REGIONS = 9;
constexpr qint64 PAINT_MS = 6;
constexpr qint64 IDLE_MS = 8;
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
  m_ahead.setSingleShot(true);
  m_ahead.setInterval(0);
  connect(&m_ahead, &QTimer::timeout, this, &LevelView::DrawAhead);
}

void LevelView::SetScene(std::shared_ptr<const LevelScene> scene)
{
  m_scene = std::move(scene);
  m_regions.reset();
  if (m_scene)
    m_regions.emplace(m_scene, REGIONS_KEPT);
  UpdateScrollBars();
  viewport()->update();
}

void LevelView::SetLayers(ViewLayers layers)
{
  if (layers == m_layers)
    return;
  m_layers = layers;
  viewport()->update();
}

std::optional<ScenePixel> LevelView::PixelInfo(QPoint pixel) const
{
  if (pixel.x() < 0 || pixel.y() < 0 || static_cast<std::uint32_t>(pixel.x()) >= ViewWidth() ||
      static_cast<std::uint32_t>(pixel.y()) >= ViewHeight())
    return std::nullopt;
  return m_scene->PixelAt(static_cast<std::uint32_t>(pixel.x()),
                          static_cast<std::uint32_t>(pixel.y()), m_layers);
}

std::optional<std::uint8_t> LevelView::ValueAt(QPoint pixel) const
{
  const std::optional<ScenePixel> info = PixelInfo(pixel);
  return info ? std::optional<std::uint8_t>(info->Value) : std::nullopt;
}

void LevelView::SetColors(std::vector<BandColors> colors)
{
  m_colors = std::move(colors);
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
  if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= static_cast<int>(ViewWidth()) ||
      pixel.y() >= static_cast<int>(ViewHeight()))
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

void LevelView::SetMarkedCells(std::vector<CellMask> cells)
{
  while (!cells.empty() && cells.back() == 0)
    cells.pop_back();
  if (cells == m_marked)
    return;
  m_marked = std::move(cells);
  m_blink_on = Marked();
  if (Marked())
    m_blink.start();
  else
    m_blink.stop();
  UpdateShownColors();
}

bool LevelView::Marked() const
{
  return !m_marked.empty();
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
  if (MarkShown()) {
    for (std::size_t band = 0; band < m_shown_colors.size() && band < m_marked.size(); ++band) {
      const CellMask marked = m_marked[band];
      ViewColors& shown = m_shown_colors[band].Colors;
      const ViewColors& own = m_colors[band].Colors;
      for (std::size_t cell = 0; cell < 64; ++cell)
        if ((marked >> cell) & 1u)
          shown[cell] = MarkColor(own[cell]);
      // A transparent pixel shows the backdrop, line 3 color 0 unless the screen sets another.
      if ((marked >> (m_colors[band].Backdrop % 64)) & 1u)
        shown[PIXEL_TRANSPARENT] = MarkColor(own[PIXEL_TRANSPARENT]);
    }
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
  return owned.topLeft() + QPoint(place(static_cast<int>(ViewWidth()) * scale, owned.width(),
                                        horizontalScrollBar()->value()),
                                  place(static_cast<int>(ViewHeight()) * scale, owned.height(),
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
  set(*horizontalScrollBar(), static_cast<int>(ViewWidth()) * scale, owned.width());
  set(*verticalScrollBar(), static_cast<int>(ViewHeight()) * scale, owned.height());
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
  const QRect picture(
      corner, QSize(static_cast<int>(ViewWidth()) * scale, static_cast<int>(ViewHeight()) * scale));
  const QRect shown = dirty & picture;
  for (const QRect& around : QRegion(dirty).subtracted(QRegion(shown)))
    painter.fillRect(around, QColor::fromRgb(SURROUND_COLOR));
  m_paint_complete = true;
  if (shown.isEmpty())
    return;
  if (m_colors.empty()) {
    painter.fillRect(shown, QColor::fromRgb(PENDING_COLOR));
    return;
  }

  // The level pixels that the dirty rectangle touches, whole.
  const int left = (shown.left() - corner.x()) / scale;
  const int top = (shown.top() - corner.y()) / scale;
  const int width = (shown.right() - corner.x()) / scale + 1 - left;
  const int height = (shown.bottom() - corner.y()) / scale + 1 - top;
  if (m_frame.width() < width || m_frame.height() < height)
    m_frame = QImage(std::max(width, m_frame.width()), std::max(height, m_frame.height()),
                     QImage::Format_RGB32);
  auto* frame = reinterpret_cast<std::uint32_t*>(m_frame.bits());
  const auto stride = static_cast<std::size_t>(m_frame.bytesPerLine()) / sizeof(std::uint32_t);

  // Region by region: those kept are only recolored; missing ones are drawn while this paint
  // has room for them.
  const auto x0 = static_cast<std::uint32_t>(left);
  const auto y0 = static_cast<std::uint32_t>(top);
  const std::uint32_t x1 = x0 + static_cast<std::uint32_t>(width);
  const std::uint32_t y1 = y0 + static_cast<std::uint32_t>(height);
  QElapsedTimer clock;
  clock.start();
  int drawn = 0;
  for (std::uint32_t row = y0 / REGION_SIZE; row * REGION_SIZE < y1; ++row) {
    for (std::uint32_t column = x0 / REGION_SIZE; column * REGION_SIZE < x1; ++column) {
      const std::uint32_t rx = column * REGION_SIZE;
      const std::uint32_t ry = row * REGION_SIZE;
      const std::uint32_t from_x = std::max(x0, rx);
      const std::uint32_t from_y = std::max(y0, ry);
      const std::uint32_t part_width = std::min(x1, rx + REGION_SIZE) - from_x;
      const std::uint32_t part_height = std::min(y1, ry + REGION_SIZE) - from_y;
      std::uint32_t* target = frame + (from_y - y0) * stride + (from_x - x0);
      const bool kept = m_regions->Has(column, row, m_layers);
      if (!kept && drawn >= PAINT_REGIONS && clock.elapsed() >= PAINT_MS) {
        for (std::uint32_t r = 0; r < part_height; ++r)
          std::fill_n(target + r * stride, part_width, PENDING_COLOR);
        m_paint_complete = false;
        continue;
      }
      drawn += kept ? 0 : 1;
      const std::uint8_t* region = m_regions->Region(column, row, m_layers);
      const std::size_t offset = std::size_t{from_y - ry} * REGION_SIZE + (from_x - rx);
      Recolor(std::span(region + offset, std::size_t{REGION_SIZE} * REGION_SIZE - offset),
              REGION_SIZE, from_y, part_width, part_height, m_shown_colors, target, stride);
    }
  }
  painter.drawImage(
      QRect(corner.x() + left * scale, corner.y() + top * scale, width * scale, height * scale),
      m_frame, QRect(0, 0, width, height));
  m_ahead.start();
  emit Painted();
}

QRect LevelView::RegionsInView() const
{
  if (!m_regions)
    return {};
  const QRect owned = OwnedDeviceRect();
  const QPoint corner = PictureOrigin(owned);
  const int scale = DeviceScale();
  const QRect level(
      QPoint(Floor(owned.left() - corner.x(), scale), Floor(owned.top() - corner.y(), scale)),
      QPoint(Floor(owned.right() - corner.x(), scale), Floor(owned.bottom() - corner.y(), scale)));
  const QRect inside =
      level & QRect(0, 0, static_cast<int>(ViewWidth()), static_cast<int>(ViewHeight()));
  if (inside.isEmpty())
    return {};
  const int size = static_cast<int>(REGION_SIZE);
  return QRect(QPoint(inside.left() / size, inside.top() / size),
               QPoint(inside.right() / size, inside.bottom() / size));
}

void LevelView::DrawAhead()
{
  const QRect in_view = RegionsInView();
  if (in_view.isEmpty())
    return;
  // The regions in view, then a ring around them where the cache has room for it.
  std::vector<QPoint> wanted;
  const QRect ring =
      in_view.adjusted(-1, -1, 1, 1) &
      QRect(0, 0, static_cast<int>(m_regions->Columns()), static_cast<int>(m_regions->Rows()));
  for (const QRect& area : {in_view, ring}) {
    if (area == ring &&
        static_cast<std::size_t>(ring.width()) * static_cast<std::size_t>(ring.height()) >
            m_regions->Capacity())
      break;
    for (int row = area.top(); row <= area.bottom(); ++row)
      for (int column = area.left(); column <= area.right(); ++column)
        if (!m_regions->Has(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row),
                            m_layers))
          wanted.emplace_back(column, row);
  }
  QElapsedTimer clock;
  clock.start();
  bool drew_in_view = false;
  std::size_t done = 0;
  for (; done < wanted.size() && (done == 0 || clock.elapsed() < IDLE_MS); ++done) {
    m_regions->Region(static_cast<std::uint32_t>(wanted[done].x()),
                      static_cast<std::uint32_t>(wanted[done].y()), m_layers);
    drew_in_view = drew_in_view || in_view.contains(wanted[done]);
  }
  if (drew_in_view || !m_paint_complete)
    viewport()->update();
  else if (done < wanted.size())
    m_ahead.start();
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
