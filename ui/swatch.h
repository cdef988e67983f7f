#pragma once

// A swatch of the palette grid.

#include <functional>

#include <QString>

#include "ui/color_panel.h"

// A colored panel that reports mouse-button presses as MouseDown, 1 for the left button and 2
// for the right; other buttons report nothing. The keyboard does the same: Space, Return and
// Enter as the left button, Shift+Space and the context-menu key as the right one; the arrow
// keys ask to move the focus (MoveFocus). While it has the focus, a ring inside its border
// shows it; the color, and the pixels at its centre, stay as they are.
//
// Its tooltip, and its accessible description, say what it stands for (DescriptionSource),
// refreshed at every color assignment and asked afresh when the tooltip is about to show.
//
// The level preview points at a swatch by marking it (SetMarked): a black-edged white corner
// in its top left, clear of its centre. The pointer's coming and going and the focus's leaving
// are announced, so that the preview can point back at the pixels that use the swatch.
class Swatch final : public ColorPanel
{
  Q_OBJECT

public:
  explicit Swatch(int index, QWidget* parent = nullptr);

  int Index() const { return m_index; }
  void SetDescriptionSource(std::function<QString()> source);
  // Paints made so far; lets a caller see that repaints were gathered, not run one by one.
  int PaintCount() const { return m_paint_count; }
  void SetMarked(bool marked);
  bool Marked() const { return m_marked; }

signals:
  void MouseDown(int button);
  // An arrow key: the neighbour `rows` rows down and `columns` columns right should take the
  // focus.
  void MoveFocus(int rows, int columns);
  void FocusEntered();
  void FocusLeft();
  void PointerEntered();
  void PointerLeft();

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void PaintMarks(QPainter& painter, const QRect& owned) override;

private:
  void RefreshDescription();

  int m_index;
  int m_paint_count = 0;
  bool m_marked = false;
  std::function<QString()> m_description;
};
