#include "ui/picker_scroll_bar.h"

#include <QKeyEvent>

#include "model/color_codec.h"

PickerScrollBar::PickerScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
  setRange(0, MAX_LEVEL);
  setSingleStep(1);
  setPageStep(2);
  setTracking(false);
  setFocusPolicy(Qt::StrongFocus);
}

void PickerScrollBar::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Right:
    triggerAction(SliderSingleStepAdd);
    event->accept();
    return;
  case Qt::Key_Left:
    triggerAction(SliderSingleStepSub);
    event->accept();
    return;
  default:
    QScrollBar::keyPressEvent(event);
  }
}

bool SetScrollValue(QScrollBar& bar, int value)
{
  if (value < bar.minimum() || value > bar.maximum())
    return false; // Qt would clamp the value and raise a change; the editor refuses it
  bar.setValue(value);
  return true;
}
