#pragma once

// Copy and Paste of a whole palette through the system clipboard as plain text; the text itself
// is model/palette_text. The menu handlers are Main's (main_window_commands.cpp).

struct PaletteStore;
class QClipboard;

// Puts the palette text of the selected slot on the clipboard.
void CopyPaletteText(const PaletteStore& store, QClipboard& clipboard);

// Reads the clipboard's plain text into the selected slot. False, with nothing changed, when
// the text does not start with the marker; an empty clipboard reads as an empty text.
bool PastePaletteText(PaletteStore& store, const QClipboard& clipboard);
