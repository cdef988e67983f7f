#pragma once

// The level preview's picture: a scene's view, drawn a region at a time as it comes into view,
// colored through a table of 65 colors a band of rows and shown at a whole number of device
// pixels per level pixel, with scroll bars that reach the whole act.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include "level/level_picture.h"

inline constexpr int MIN_ZOOM = 1;
inline constexpr int MAX_ZOOM = 4;

// Cells marked on the picture: bit k for cell k (0-63).
using CellMask = std::uint64_t;

// Paints only what the viewport shows: on each paint the visible rectangle of the view is
// colored into an image of that size (Recolor) from the scene's regions, which is then drawn
// scaled by a whole number with no smoothing. So a change of colors costs a recolor of the
// visible pixels and never a new decode, and every level pixel covers the same whole device
// pixels at every screen scale.
//
// Regions are drawn when they first come into view and kept (a bounded number of them). A
// paint draws a few missing ones at most and a few milliseconds' worth, never more: the others
// show a placeholder until the idle time after the paint draws them, then the regions around
// the view, so that a scroll finds them drawn.
//
// Scroll bar values count device pixels of the scaled picture, so that every scroll position is
// a whole device pixel too.
class LevelView final : public QAbstractScrollArea
{
  Q_OBJECT

public:
  explicit LevelView(QWidget* parent = nullptr);

  // The picture to show, or nothing; what is kept of an earlier one goes. The scroll position
  // stays clamped to the new size.
  void SetScene(std::shared_ptr<const LevelScene> scene);
  const LevelScene* Scene() const { return m_scene.get(); }
  // The layers shown: a plane or both, with or without sprites.
  void SetLayers(ViewLayers layers);
  ViewLayers Layers() const { return m_layers; }
  std::uint32_t ViewWidth() const { return m_scene ? m_scene->Width() : 0; }
  std::uint32_t ViewHeight() const { return m_scene ? m_scene->Height() : 0; }
  // The pixel of the view (its value, layer and band); nothing outside the picture.
  std::optional<ScenePixel> PixelInfo(QPoint pixel) const;
  // Its value alone (a cell 0-63 or PIXEL_TRANSPARENT).
  std::optional<std::uint8_t> ValueAt(QPoint pixel) const;

  // The colors of each band's 64 cells and backdrop; schedules a repaint.
  void SetColors(std::vector<BandColors> colors);
  const std::vector<BandColors>& Colors() const { return m_colors; }

  // Zoom 1 to 4 (clamped). The level pixel under `anchor` (a point of the viewport), or under
  // the viewport's centre, stays where it is.
  void SetZoom(int zoom, std::optional<QPoint> anchor = std::nullopt);
  int Zoom() const { return m_zoom; }
  // Device pixels per level pixel: the zoom times the screen's scale, rounded, at least 1.
  int DeviceScale() const;

  // Scrolls so that level pixel `pixel` is at the viewport's top left (as far as the bars
  // reach). Until the user scrolls or zooms, a resize scrolls there again: the window's first
  // layout comes after the picture.
  void ScrollToPixel(QPoint pixel);
  // The level pixel at the viewport's top left.
  QPoint TopLeftPixel() const;
  // The level pixel under a point of the viewport, or nothing off the picture.
  std::optional<QPoint> PixelAt(QPointF viewport_point) const;
  // The viewport point at the centre of a level pixel.
  QPoint ViewportPointOf(QPoint pixel) const;

  // Marks the pixels of these cells (and, with line 3 color 0, the backdrop), one mask a band
  // (a band without one has none): they blink in a color that stands out from their own. A new
  // mark starts shown.
  void SetMarkedCells(std::vector<CellMask> cells);
  const std::vector<CellMask>& MarkedCells() const { return m_marked; }
  bool MarkShown() const { return Marked() && m_blink_on; }
  // The color a marked cell shows while its mark is shown.
  static std::uint32_t MarkColor(std::uint32_t color);
  // Paints made so far, for the benchmark to see that each repaint painted.
  int PaintCount() const { return m_paint_count; }
  // Regions drawn so far (for this scene), and whether the last paint showed every region it
  // covered.
  std::size_t RegionsDrawn() const { return m_regions ? m_regions->DrawnCount() : 0; }
  bool PaintComplete() const { return m_paint_complete; }

signals:
  // The pointer moved onto a pixel of the picture, or off the picture (nothing).
  void PixelPointed(std::optional<QPoint> pixel);
  // The left button went down on a pixel of the picture.
  void PixelClicked(QPoint pixel);
  // Ctrl and the wheel: zoom steps (positive: in) about a point of the viewport.
  void ZoomWheel(int steps, QPoint anchor);
  // A paint is done (PaintComplete tells whether it showed every region it covered).
  void Painted();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QSize viewportSizeHint() const override;

private:
  // The scroll bars' ranges for the picture's size at the current scale.
  void UpdateScrollBars();
  // The viewport's device pixels, in its window's device pixels.
  QRect OwnedDeviceRect() const;
  // Where level pixel (0, 0) lands, in the window's device pixels.
  QPoint PictureOrigin(const QRect& owned) const;
  void UpdateShownColors();
  void Blink();
  bool Marked() const;
  // The regions the viewport shows, in regions: columns [left, right), rows [top, bottom).
  QRect RegionsInView() const;
  // Draws missing regions, those in view first, then those around it, for a few milliseconds;
  // comes back while there are more.
  void DrawAhead();

  std::shared_ptr<const LevelScene> m_scene;
  std::optional<RegionCache> m_regions;
  ViewLayers m_layers;
  std::vector<BandColors> m_colors;
  std::vector<BandColors> m_shown_colors; // m_colors with the marks applied while they show
  int m_zoom = 2;
  qreal m_ratio = 1.0; // the screen scale the scroll bars were set up for
  std::vector<CellMask> m_marked;
  bool m_blink_on = false;
  QTimer m_blink;
  QTimer m_ahead; // runs DrawAhead once the events waiting are handled
  bool m_paint_complete = true;
  std::optional<QPoint> m_scroll_target; // kept through resizes until the user scrolls
  int m_wheel_rest = 0;                  // wheel angle not yet turned into a zoom step
  QImage m_frame;                        // the recolored visible pixels, reused between paints
  int m_paint_count = 0;
};
