// Main: the palette list's selection and the repaint of the swatch grid.

#include <QLabel>

#include "model/color_codec.h"
#include "model/numeric_value.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/swatch.h"

namespace {

const std::string& LineLabel(const PaletteEntry& entry, int line)
{
  switch (line) {
  case 1:
    return entry.LineLabel1;
  case 2:
    return entry.LineLabel2;
  case 3:
    return entry.LineLabel3;
  default:
    return entry.LineLabel4;
  }
}

} // namespace

void Main::PALLIST_Click(int position)
{
  if (auto entry = ToUnsigned8(static_cast<std::int64_t>(position) + 1))
    m_store.SelectedEntry = *entry;
  for (int line = 1; line <= SWATCH_ROWS; ++line)
    if (const PaletteEntry* row = SelectedEntryRow(m_store))
      m_captions[static_cast<std::size_t>(line - 1)]->setText(FromStoreText(LineLabel(*row, line)));
  ShowPalette();
}

void Main::ShowPalette()
{
  const PaletteEntry* entry = SelectedEntryRow(m_store);
  const int line_count = entry != nullptr ? entry->LineCount : 0;
  for (std::size_t i = 0; i < SWATCHES_PER_ROW; ++i)
    for (std::size_t row = 0; row < SWATCH_ROWS; ++row) {
      const int line = static_cast<int>(row) + 1;
      if (line > 1 && line_count < line) {
        m_swatches[row][i]->SetColor(MARKER_COLOR);
        continue;
      }
      if (const PaletteColor* cell = SelectedCell(m_store, line, static_cast<int>(i)))
        m_swatches[row][i]->SetColor(ToScreenColor(*cell, m_store.Levels));
    }
  RefreshPreview();
}
