// Main: the color picker's change handlers, the swatches' mouse-downs and keyboard, and Undo
// and Redo.

#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

#include "model/color_codec.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/swatch.h"

void Main::S3KR_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Red);
}
void Main::S3KG_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Green);
}
void Main::S3KB_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Blue);
}
void Main::S3KRT_Change()
{
  TextBoxChange(m_picker, Channel::Red);
}
void Main::S3KGT_Change()
{
  TextBoxChange(m_picker, Channel::Green);
}
void Main::S3KBT_Change()
{
  TextBoxChange(m_picker, Channel::Blue);
}

void Main::PAL1_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(1, index, button);
}
void Main::PAL2_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(2, index, button);
}
void Main::PAL3_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(3, index, button);
}
void Main::PAL4_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(4, index, button);
}

void Main::SwatchMouseDown(std::uint8_t row, std::int16_t index, std::int16_t button)
{
  if (index < 0 || index >= SWATCHES_PER_ROW)
    return;
  Swatch& swatch = SwatchAt(row, index);
  if (button == 1) {
    StoreColor(row, index);
    if (const PaletteColor* cell = SelectedCell(m_store, row, index))
      swatch.SetColor(ToScreenColor(*cell, m_store.Levels));
    RefreshPreview();
  }
  if (button == 2)
    PickColor(static_cast<std::int32_t>(swatch.Color()));
}

void Main::StoreColor(std::uint8_t row, std::int16_t index)
{
  // One store is one step, whichever entries show its slot.
  m_history.Record(m_store, EditKind::Store, row, index,
                   [&] { ::StoreColor(m_store, m_picker, row, index); });
  UpdateUndoActions();
}

void Main::PickColor(std::int32_t color)
{
  ::PickColor(m_picker, color);
}

void Main::MoveSwatchFocus(int row, int index, int rows, int columns)
{
  const int to_row = std::clamp(row + rows, 1, SWATCH_ROWS);
  const int to_index = std::clamp(index + columns, 0, SWATCHES_PER_ROW - 1);
  SwatchAt(to_row, to_index).setFocus(Qt::OtherFocusReason);
}

void Main::MakeTabStop(Swatch& swatch)
{
  // One swatch of the grid is on the Tab chain, so that Tab passes the grid in one step and
  // comes back to where the user was; the others take the focus from a click or an arrow key.
  if (m_tab_stop == &swatch)
    return;
  if (m_tab_stop != nullptr)
    m_tab_stop->setFocusPolicy(Qt::ClickFocus);
  swatch.setFocusPolicy(Qt::StrongFocus);
  m_tab_stop = &swatch;
}

void Main::SMUndo_Click()
{
  if (const EditStep* step = m_history.Undo(m_store))
    ShowStep(*step);
  UpdateUndoActions();
}

void Main::SMRedo_Click()
{
  if (const EditStep* step = m_history.Redo(m_store))
    ShowStep(*step);
  UpdateUndoActions();
}

void Main::ShowStep(const EditStep& step)
{
  // An entry that shares the step's slot shows its colors already; any other is left for the
  // step's own entry, as if the user had chosen it in the list.
  const PaletteEntry* shown = SelectedEntryRow(m_store);
  const bool same_colors = step.Entry < m_store.Entries.size() && shown != nullptr &&
                           shown->Slot == m_store.Entries[step.Entry].Slot;
  if (!same_colors && step.Entry >= 1)
    m_list->SelectItem(step.Entry - 1); // repaints the swatches and the preview
  else
    ShowPalette();
  // The color stored is the picker's again: a store undone from the wrong swatch is made on
  // the right one with one click.
  if (step.Kind == EditKind::Store && !step.Cells.empty())
    PickColor(static_cast<std::int32_t>(ToScreenColor(step.Cells.front().New, m_store.Levels)));
}

void Main::UpdateUndoActions()
{
  if (m_undo == nullptr || m_redo == nullptr)
    return;
  // The entry's name may hold "&", which a caption would take for an access key.
  const auto caption = [this](const char* bare, const char* verb, const EditStep* step) {
    if (step == nullptr)
      return QString(bare);
    return QString(verb) + FromStoreText(StepDescription(m_store, *step)).replace('&', "&&");
  };
  m_undo->setEnabled(m_history.NextUndo() != nullptr);
  m_undo->setText(caption(UNDO_CAPTION, "&Undo ", m_history.NextUndo()));
  m_redo->setEnabled(m_history.NextRedo() != nullptr);
  m_redo->setText(caption(REDO_CAPTION, "&Redo ", m_history.NextRedo()));
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
  // A line edit claims the undo and redo keys even with nothing to undo, and a level box never
  // has any: every change of its text sets it again, which clears its own history. Declined
  // here, the keys go on to the window's Undo and Redo.
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (box == nullptr || event->type() != QEvent::ShortcutOverride || m_undo == nullptr ||
      m_redo == nullptr)
    return QMainWindow::eventFilter(watched, event);
  const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
  const bool undo = m_undo->shortcuts().contains(pressed) && !box->isUndoAvailable();
  const bool redo = m_redo->shortcuts().contains(pressed) && !box->isRedoAvailable();
  if (!undo && !redo)
    return QMainWindow::eventFilter(watched, event);
  event->ignore();
  return true;
}
