#include "ui/palette_clipboard.h"

#include <QClipboard>

#include "model/palette_text.h"

void CopyPaletteText(const PaletteStore& store, QClipboard& clipboard)
{
  clipboard.setText(QString::fromStdString(FormatPaletteText(store)));
}

bool PastePaletteText(PaletteStore& store, const QClipboard& clipboard)
{
  return ParsePaletteText(clipboard.text().toStdString(), store);
}
