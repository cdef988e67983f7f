#include "ui/palette_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "model/palette_text.h"
#include "ui/main_window.h"

void CopyPaletteText(const PaletteStore& store, QClipboard& clipboard)
{
  clipboard.setText(QString::fromStdString(FormatPaletteText(store)));
}

bool PastePaletteText(PaletteStore& store, const QClipboard& clipboard)
{
  return ParsePaletteText(clipboard.text().toStdString(), store);
}

void Main::SMCopy_Click()
{
  CopyPaletteText(m_store, *QGuiApplication::clipboard());
}

void Main::SMPaste_Click()
{
  if (PastePaletteText(m_store, *QGuiApplication::clipboard()))
    ShowPalette();
}
