#include "ui/swatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

Swatch::Swatch(int index, QWidget* parent) : ColorPanel(MARKER_COLOR, parent), m_index(index)
{
  connect(this, &ColorPanel::ColorAssigned, this, &Swatch::RefreshDescription);
}

void Swatch::SetDescriptionSource(std::function<QString()> source)
{
  m_description = std::move(source);
  RefreshDescription();
}

void Swatch::RefreshDescription()
{
  if (m_description)
    setAccessibleDescription(m_description());
}

bool Swatch::event(QEvent* event)
{
  if (event->type() == QEvent::ToolTip && m_description) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), m_description(), this);
    return true;
  }
  return ColorPanel::event(event);
}

void Swatch::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    emit MouseDown(1);
  else if (event->button() == Qt::RightButton)
    emit MouseDown(2);
  event->accept();
}

void Swatch::keyPressEvent(QKeyEvent* event)
{
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  switch (event->key()) {
  case Qt::Key_Space:
    emit MouseDown(shift ? 2 : 1);
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    emit MouseDown(1);
    break;
  case Qt::Key_Menu:
    emit MouseDown(2);
    break;
  case Qt::Key_Left:
    emit MoveFocus(0, -1);
    break;
  case Qt::Key_Right:
    emit MoveFocus(0, 1);
    break;
  case Qt::Key_Up:
    emit MoveFocus(-1, 0);
    break;
  case Qt::Key_Down:
    emit MoveFocus(1, 0);
    break;
  default:
    ColorPanel::keyPressEvent(event);
    return;
  }
  event->accept();
}

void Swatch::contextMenuEvent(QContextMenuEvent* event)
{
  // The context-menu key was handled as a key press; a swatch has no menu.
  event->accept();
}

void Swatch::focusInEvent(QFocusEvent* event)
{
  ColorPanel::focusInEvent(event);
  update();
  emit FocusEntered();
}

void Swatch::focusOutEvent(QFocusEvent* event)
{
  ColorPanel::focusOutEvent(event);
  update();
  emit FocusLeft();
}

void Swatch::enterEvent(QEnterEvent* event)
{
  ColorPanel::enterEvent(event);
  emit PointerEntered();
}

void Swatch::leaveEvent(QEvent* event)
{
  ColorPanel::leaveEvent(event);
  emit PointerLeft();
}

void Swatch::SetMarked(bool marked)
{
  if (m_marked == marked)
    return;
  m_marked = marked;
  update();
}

void Swatch::paintEvent(QPaintEvent* event)
{
  ++m_paint_count;
  ColorPanel::paintEvent(event);
}

void Swatch::PaintMarks(QPainter& painter, const QRect& owned)
{
  if (m_marked) {
    // A white corner with a black edge, a third of the swatch wide: it reads on every color
    // and leaves the centre, and the focus ring's place along the edges, as they are.
    const int side = std::max(4, owned.width() / 3);
    const QPoint corner = owned.topLeft() + QPoint(1, 1);
    const QPolygon triangle({corner, corner + QPoint(side, 0), corner + QPoint(0, side)});
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle);
    painter.setBrush(Qt::NoBrush);
  }
  if (!hasFocus())
    return;
  // A black and a white ring just inside the border, so that one of them stands out on any
  // color; at least a sixth of the swatch stays clear of them all round.
  const int width = std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
  const QRect inside = owned.adjusted(1, 1, -1, -1);
  for (int k = 0; k < 2 * width; ++k) {
    painter.setPen(QPen(k < width ? Qt::black : Qt::white, 0));
    painter.drawRect(inside.adjusted(k, k, -k - 1, -k - 1));
  }
}
