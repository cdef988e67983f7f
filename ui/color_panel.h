#pragma once

// A colored panel: the picker's Sample and, through Swatch, every swatch of the grid.

#include <QColor>
#include <QRect>
#include <QWidget>

#include "model/color_codec.h"

// A Qt color from a ScreenColor 0x00BBGGRR.
QColor ToQColor(ScreenColor color);

// The device pixels that a widget at `origin` (in its window, in device-independent pixels) of
// `size` covers at `ratio` device pixels per pixel, in the window's device pixels. Edges are
// rounded as Qt rounds the widget's own clip, so that two panels that touch share one edge
// and neither leaves a row of pixels unpainted.
QRect DevicePixelRect(QPoint origin, QSize size, qreal ratio);

// Keeps its ScreenColor, paints it over every device pixel it owns with a one-device-pixel
// border, and gives the color back unchanged. Every assignment is announced through
// ColorAssigned, also when the color stays the same.
class ColorPanel : public QWidget
{
  Q_OBJECT

public:
  explicit ColorPanel(ScreenColor color, QWidget* parent = nullptr);

  ScreenColor Color() const { return m_color; }
  // Keeps the color and schedules a repaint; several assignments before the next paint give
  // one paint.
  void SetColor(ScreenColor color);

signals:
  void ColorAssigned(ScreenColor color);

protected:
  void paintEvent(QPaintEvent* event) override;
  // Paints extra marks over the panel, in the window's device pixels; `owned` is the rectangle
  // the panel covers, border included. Nothing by default.
  virtual void PaintMarks(QPainter& painter, const QRect& owned);

private:
  ScreenColor m_color;
};
