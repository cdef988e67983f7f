// The preview's picture on its own: every level pixel covers whole device pixels at each zoom,
// pointing maps back to the right pixel, marks blink in a contrasting color, the scroll bars
// reach the whole picture, and only the regions in view and around it are drawn.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/pixel_plane.h"
#include "ui/level_view.h"

namespace {

constexpr std::uint32_t WIDTH = 100;
constexpr std::uint32_t HEIGHT = 80;

// A picture where every pixel's cell follows from its place, with some transparent pixels.
std::vector<std::uint8_t> TestView()
{
  std::vector<std::uint8_t> view(WIDTH * HEIGHT);
  for (std::uint32_t y = 0; y < HEIGHT; ++y)
    for (std::uint32_t x = 0; x < WIDTH; ++x)
      view[y * WIDTH + x] =
          (x + y) % 7 == 0 ? PIXEL_TRANSPARENT : static_cast<std::uint8_t>((x * 3 + y * 5) % 64);
  return view;
}

ViewColors TestColors()
{
  ViewColors colors{};
  for (std::uint32_t k = 0; k < colors.size(); ++k)
    colors[k] = 0xFF000000u | (k * 4) << 16 | (255 - k * 3) << 8 | ((k * 37) & 0xFFu);
  return colors;
}

struct Shown
{
  LevelView view;
  std::vector<std::uint8_t> pixels = TestView();
  ViewColors colors = TestColors();

  explicit Shown(QSize size = QSize(200, 150))
  {
    view.SetScene(PixelScene(pixels, {}, WIDTH));
    view.SetColors({{0, colors}});
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  QRgb Expected(QPoint pixel) const
  {
    return colors[pixels[static_cast<std::size_t>(pixel.y()) * WIDTH +
                         static_cast<std::size_t>(pixel.x())]];
  }
};

} // namespace

TEST(LevelView, EveryLevelPixelCoversWholeDevicePixelsAtEveryZoom)
{
  Shown shown(QSize(400, 300));
  for (int zoom = MIN_ZOOM; zoom <= MAX_ZOOM; ++zoom) {
    SCOPED_TRACE(zoom);
    shown.view.SetZoom(zoom);
    shown.view.ScrollToPixel(QPoint(0, 0));
    const QImage grab = shown.view.viewport()->grab().toImage();
    const int scale = shown.view.DeviceScale();
    EXPECT_EQ(scale, zoom); // offscreen: one device pixel per pixel
    int wrong = 0;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x) {
        const QPoint device(x, y);
        const std::optional<QPoint> pixel = shown.view.PixelAt(QPointF(device) + QPointF(0.5, 0.5));
        if (!pixel)
          continue; // around the picture
        if (grab.pixel(device) != shown.Expected(*pixel))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    // A pixel's centre maps back to the pixel.
    for (const QPoint pixel : {QPoint(0, 0), QPoint(7, 3), QPoint(12, 11)})
      EXPECT_EQ(shown.view.PixelAt(shown.view.ViewportPointOf(pixel)), pixel);
  }
}

TEST(LevelView, MarkedCellsBlinkInAContrastingColorAndTheBackdropWithLineThreeColorZero)
{
  Shown shown;
  const int marked = 21;
  shown.view.SetMarkedCells({CellMask{1} << marked | CellMask{1} << 32});
  EXPECT_TRUE(shown.view.MarkShown());
  const QImage grab = shown.view.viewport()->grab().toImage();
  int checked = 0;
  for (std::uint32_t y = 0; y < HEIGHT; ++y)
    for (std::uint32_t x = 0; x < WIDTH; ++x) {
      const QPoint pixel(static_cast<int>(x), static_cast<int>(y));
      const std::uint8_t value = shown.pixels[y * WIDTH + x];
      const QPoint at = shown.view.ViewportPointOf(pixel);
      if (!grab.rect().contains(at))
        continue;
      const bool is_marked = value == marked || value == 32 || value == PIXEL_TRANSPARENT;
      const QRgb want = is_marked ? LevelView::MarkColor(shown.colors[value]) : shown.colors[value];
      EXPECT_EQ(grab.pixel(at), want) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 100);
  EXPECT_NE(LevelView::MarkColor(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_NE(LevelView::MarkColor(0xFF000000u), 0xFF000000u);

  // The mark goes out and comes back with the blink; cleared, it stays out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.view.MarkShown(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.view.MarkShown(); }, 5000));
  shown.view.SetMarkedCells({});
  EXPECT_FALSE(shown.view.MarkShown());
  const QImage plain = shown.view.viewport()->grab().toImage();
  const QPoint first_marked = shown.view.ViewportPointOf(QPoint(0, 0)); // transparent
  EXPECT_EQ(plain.pixel(first_marked), shown.colors[PIXEL_TRANSPARENT]);
}

TEST(LevelView, ScrollBarsReachTheWholePictureAndZoomKeepsThePointUnderThePointer)
{
  Shown shown(QSize(120, 90));
  shown.view.SetZoom(4);
  QScrollBar& across = *shown.view.horizontalScrollBar();
  QScrollBar& down = *shown.view.verticalScrollBar();
  EXPECT_EQ(across.maximum() + shown.view.viewport()->width(), static_cast<int>(WIDTH) * 4);
  EXPECT_EQ(down.maximum() + shown.view.viewport()->height(), static_cast<int>(HEIGHT) * 4);
  across.setValue(across.maximum());
  down.setValue(down.maximum());
  const QPoint corner(shown.view.viewport()->width() - 1, shown.view.viewport()->height() - 1);
  EXPECT_EQ(shown.view.PixelAt(corner),
            QPoint(static_cast<int>(WIDTH) - 1, static_cast<int>(HEIGHT) - 1));

  shown.view.ScrollToPixel(QPoint(10, 10));
  EXPECT_EQ(shown.view.TopLeftPixel(), QPoint(10, 10));
  const QPoint anchor(30, 20);
  const std::optional<QPoint> under = shown.view.PixelAt(anchor);
  shown.view.SetZoom(3, anchor);
  EXPECT_EQ(shown.view.Zoom(), 3);
  EXPECT_EQ(shown.view.PixelAt(anchor), under);
  shown.view.SetZoom(9);
  EXPECT_EQ(shown.view.Zoom(), MAX_ZOOM);
  shown.view.SetZoom(0);
  EXPECT_EQ(shown.view.Zoom(), MIN_ZOOM);
}

TEST(LevelView, CtrlWheelZoomsAndAClickNamesThePixel)
{
  Shown shown;
  QSignalSpy zooms(&shown.view, &LevelView::ZoomWheel);
  QSignalSpy clicks(&shown.view, &LevelView::PixelClicked);
  const QPoint at = shown.view.ViewportPointOf(QPoint(5, 6));
  QWheelEvent wheel(QPointF(at), QPointF(shown.view.viewport()->mapToGlobal(at)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(shown.view.viewport(), &wheel);
  ASSERT_EQ(zooms.count(), 1);
  EXPECT_EQ(zooms.at(0).at(0).toInt(), 1);
  QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks.at(0).at(0).toPoint(), QPoint(5, 6));
}

TEST(LevelView, DrawsTheRegionsInViewAndAroundItAndNoMore)
{
  // 4096 x 2048: 16 x 8 regions, more than the view keeps.
  constexpr std::uint32_t BIG_WIDTH = 4096;
  constexpr std::uint32_t BIG_HEIGHT = 2048;
  std::vector<std::uint8_t> pixels(std::size_t{BIG_WIDTH} * BIG_HEIGHT);
  for (std::uint32_t y = 0; y < BIG_HEIGHT; ++y)
    for (std::uint32_t x = 0; x < BIG_WIDTH; ++x)
      pixels[std::size_t{y} * BIG_WIDTH + x] = static_cast<std::uint8_t>((x / 3 + y / 5) % 65);
  const ViewColors colors = TestColors();
  LevelView view;
  view.SetScene(PixelScene(pixels, {}, BIG_WIDTH, 64));
  view.SetColors({{0, colors}});
  view.SetZoom(1);
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  const auto shows_its_pixels = [&] {
    const QImage grab = view.viewport()->grab().toImage();
    EXPECT_TRUE(view.PaintComplete());
    int wrong = 0;
    for (int y = 0; y < grab.height(); y += 7)
      for (int x = 0; x < grab.width(); x += 5) {
        const std::optional<QPoint> pixel = view.PixelAt(QPointF(x + 0.5, y + 0.5));
        if (pixel)
          wrong +=
              grab.pixel(x, y) != colors[pixels[static_cast<std::size_t>(pixel->y()) * BIG_WIDTH +
                                                static_cast<std::size_t>(pixel->x())]];
      }
    return wrong;
  };
  QTest::qWait(100); // what the first view at the top left asks for
  const std::size_t before = view.RegionsDrawn();
  // Columns 3 to 5 and rows 2 to 3 in view: six regions, twenty with the ring around them.
  view.ScrollToPixel(QPoint(1000, 700));
  EXPECT_EQ(shows_its_pixels(), 0);
  EXPECT_GE(view.RegionsDrawn() - before, 1u);
  EXPECT_LE(view.RegionsDrawn() - before, 6u);
  // Idle time draws the ring around the view, and stops there.
  QTest::qWait(200);
  EXPECT_GT(view.RegionsDrawn() - before, 6u);
  EXPECT_LE(view.RegionsDrawn() - before, 20u);

  view.ScrollToPixel(QPoint(BIG_WIDTH - 100, BIG_HEIGHT - 50)); // the last, partial regions
  EXPECT_EQ(shows_its_pixels(), 0);
  EXPECT_LT(view.RegionsDrawn(), 128u);
}
