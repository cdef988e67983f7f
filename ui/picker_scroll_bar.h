#pragma once

// The color picker's scroll bar, and the assignment the editor relies on from every bar.

#include <QScrollBar>

// A picker scroll bar: horizontal, 0 to 7, small change 1, large change 2; the value changes
// only when the thumb is released. It takes the keyboard focus, and Right/Left move it by
// +1/-1 (Qt's own horizontal bar moves the other way once focusable).
class PickerScrollBar final : public QScrollBar
{
  Q_OBJECT

public:
  explicit PickerScrollBar(QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Sets a scroll bar's value when it lies within the bar's range; otherwise refuses it: the bar
// keeps its value and nothing is raised. True when the value was accepted.
bool SetScrollValue(QScrollBar& bar, int value);
