// The palette clipboard text on arbitrary text: parsing writes the selected slot and nothing
// else, stores only levels the console shows, agrees with a plain reading of ASCII text, and
// formatting then parsing keeps the slot.
//
// Input: byte 0 is SelectedEntry, byte 1 that entry's Slot; the rest is the pasted text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/palette_store.h"
#include "model/palette_text.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A store whose every cell, line 0 included, holds a level pattern of its own.
PaletteStore PatternStore(std::uint8_t selected, std::uint8_t slot)
{
  PaletteStore store;
  InitTables(store);
  for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
    for (std::size_t line = 0; line < LINE_ROWS; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        const std::size_t h = s * 7 + line * 3 + color;
        store.Slots[s][line][color] = {static_cast<std::uint8_t>(h % 8),
                                       static_cast<std::uint8_t>((h / 8) % 8),
                                       static_cast<std::uint8_t>((h / 64) % 8)};
      }
    }
  }
  for (std::size_t k = 1; k < ENTRY_ROWS; ++k)
    store.Entries[k].Slot = static_cast<std::uint8_t>(k);
  store.SelectedEntry = selected;
  if (selected < ENTRY_ROWS)
    store.Entries[selected].Slot = slot;
  return store;
}

bool IsAscii(std::string_view text)
{
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 2)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const PaletteStore before = PatternStore(data[0], data[1]);
  PaletteStore store = before;

  const bool marked = text.starts_with(PALETTE_TEXT_MARKER);
  if (ParsePaletteText(text, store) != marked)
    Fail("accepted a text without the marker, or refused one with it");

  // Only lines 1 to 4 of the selected slot may change, and only when the selection names one.
  const bool names_slot = data[0] < ENTRY_ROWS && data[1] < SLOT_COUNT;
  const std::size_t selected_slot = names_slot ? data[1] : SLOT_COUNT;
  for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
    for (std::size_t line = 0; line < LINE_ROWS; ++line) {
      const bool writable = marked && s == selected_slot && line >= 1;
      if (!writable && store.Slots[s][line] != before.Slots[s][line])
        Fail("a cell outside the selected slot's four lines changed");
    }
  }
  if (store.SelectedEntry != before.SelectedEntry)
    Fail("the selection changed");
  if (!marked || !names_slot)
    return 0;

  const std::string_view digits = text.substr(PALETTE_TEXT_MARKER.size());
  for (std::size_t line = 1; line <= 4; ++line) {
    for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
      const PaletteColor& cell = store.Slots[selected_slot][line][color];
      const std::uint8_t levels[] = {cell.Red, cell.Green, cell.Blue};
      for (std::size_t k = 0; k < 3; ++k) {
        if (levels[k] > MAX_LEVEL)
          Fail("a level above 7 was stored");
        if (!IsAscii(digits))
          continue;
        // In ASCII text every character is one place: a digit gives its level (8 and 9 the
        // brightest), anything else and a missing place give 0.
        const std::size_t place = 48 * (line - 1) + 3 * color + k;
        const char c = place < digits.size() ? digits[place] : ' ';
        const int expected = (c >= '0' && c <= '9') ? (c > '7' ? 7 : c - '0') : 0;
        if (levels[k] != expected)
          Fail("a level differs from its place in the text");
      }
    }
  }

  // What Copy would put on the clipboard pastes back to the same slot.
  const std::string copied = FormatPaletteText(store);
  if (copied.size() != PALETTE_TEXT_LENGTH)
    Fail("the copied text has the wrong length");
  PaletteStore again = before;
  if (!ParsePaletteText(copied, again) || again.Slots != store.Slots)
    Fail("copy then paste changed the store");
  return 0;
}
