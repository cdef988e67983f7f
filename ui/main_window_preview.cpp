// Main: the level preview. It opens from View > Level preview (F5), follows the palette list and
// every color change, and the swatches and the preview's pixels point at each other.

#include <QApplication>

#include "ui/level_preview.h"
#include "ui/main_window.h"
#include "ui/swatch.h"

void Main::SMPreview_Click()
{
  if (m_preview == nullptr) {
    m_preview = new LevelPreview(m_store, m_preview_memory, this);
    connect(m_preview, &LevelPreview::SwatchPointed, this, &Main::MarkSwatch);
    connect(m_preview, &LevelPreview::ColorPicked, this,
            [this](ScreenColor color) { PickColor(static_cast<std::int32_t>(color)); });
    m_preview->Refresh();
    PointedSwatchChanged();
  }
  m_preview->ShowWindow();
}

void Main::RefreshPreview()
{
  if (m_preview != nullptr)
    m_preview->Refresh();
}

void Main::ConnectSwatchToPreview(Swatch& swatch)
{
  connect(&swatch, &Swatch::PointerEntered, this, [this, &swatch] {
    m_hovered_swatch = &swatch;
    PointedSwatchChanged();
  });
  connect(&swatch, &Swatch::PointerLeft, this, [this, &swatch] {
    if (m_hovered_swatch == &swatch)
      m_hovered_swatch = nullptr;
    PointedSwatchChanged();
  });
  connect(&swatch, &Swatch::FocusEntered, this, &Main::PointedSwatchChanged);
  connect(&swatch, &Swatch::FocusLeft, this, &Main::PointedSwatchChanged);
}

void Main::PointedSwatchChanged()
{
  if (m_preview == nullptr)
    return;
  const Swatch* pointed = m_hovered_swatch;
  if (pointed == nullptr)
    pointed = qobject_cast<const Swatch*>(QApplication::focusWidget());
  if (pointed == nullptr || pointed->window() != this) {
    m_preview->PointSwatch(0, 0);
    return;
  }
  for (int row = 1; row <= SWATCH_ROWS; ++row)
    if (&SwatchAt(row, pointed->Index()) == pointed)
      m_preview->PointSwatch(row, pointed->Index());
}

void Main::MarkSwatch(int row, int index)
{
  Swatch* swatch = row >= 1 && row <= SWATCH_ROWS && index >= 0 && index < SWATCHES_PER_ROW
                       ? &SwatchAt(row, index)
                       : nullptr;
  if (swatch == m_marked_swatch)
    return;
  if (m_marked_swatch != nullptr)
    m_marked_swatch->SetMarked(false);
  m_marked_swatch = swatch;
  if (swatch != nullptr)
    swatch->SetMarked(true);
}
