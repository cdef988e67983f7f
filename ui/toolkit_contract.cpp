#include "ui/toolkit_contract.h"

#include <utility>

#include <QComboBox>
#include <QInputDialog>
#include <QSignalBlocker>

#include "ui/qt_text.h"

GamePrompt MakeInputDialogPrompt(QWidget* parent)
{
  return [parent](std::string_view message, std::string_view title,
                  std::string_view default_answer) -> std::string {
    bool ok = false;
    const QString reply =
        QInputDialog::getText(parent, FromStoreText(title), ToQtLineBreaks(message),
                              QLineEdit::Normal, FromStoreText(default_answer), &ok);
    return ok ? reply.toStdString() : std::string();
  };
}

ComboPaletteList::ComboPaletteList(QComboBox& combo, std::function<void(int)> on_select)
    : m_combo(combo), m_on_select(std::move(on_select))
{}

void ComboPaletteList::Clear()
{
  const QSignalBlocker blocker(m_combo);
  m_combo.clear();
}

void ComboPaletteList::AddItem(std::string_view text)
{
  // The first item added to an empty combo box becomes current by itself; the list must keep
  // no selection until SelectItem, which then raises the handler exactly once.
  const QSignalBlocker blocker(m_combo);
  m_combo.addItem(FromStoreText(text));
  m_combo.setCurrentIndex(-1);
}

bool ComboPaletteList::SelectItem(int position)
{
  if (position < 0 || position >= m_combo.count())
    return false;
  {
    const QSignalBlocker blocker(m_combo);
    m_combo.setCurrentIndex(position);
  }
  if (m_on_select)
    m_on_select(position);
  return true;
}
