#include "ui/swatch_description.h"

#include <cstdio>

#include "model/color_codec.h"

std::string SwatchDescription(const PaletteStore& store, int line, int color)
{
  char head[48];
  std::snprintf(head, sizeof head, "Line %d, color %d", line, color);
  const PaletteEntry* entry = SelectedEntryRow(store);
  if (store.GameType == 0 || store.SelectedEntry == 0 || entry == nullptr)
    return std::string(head) + " \u2014 no palette loaded";
  // Row 1 always shows the store; rows beyond the line count show the marker.
  if (line > 1 && entry->LineCount < line)
    return std::string(head) + " \u2014 not in this palette";
  const PaletteColor* cell = SelectedCell(store, line, color);
  if (cell == nullptr)
    return head;
  const ColorWord word = EncodeColorWord(*cell);
  const long long offset = static_cast<long long>(entry->Address) + 32LL * (line - 1) + 2LL * color;
  char tail[96];
  std::snprintf(tail, sizeof tail, " \u2014 R%d G%d B%d \u2014 offset 0x%04llX \u2014 %02X%02X",
                cell->Red, cell->Green, cell->Blue, offset, word.First, word.Second);
  return std::string(head) + tail;
}
