#pragma once

// The small synthetic game-1 image that the window's tests load, offscreen and on a real
// display alike, and the label file that names its palettes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/palette_store.h"
#include "tests/support/rom_image.h"

// Pointer-table rows of the synthetic image: entry k is row k - 1.
struct TestRow
{
  std::uint32_t address;
  std::uint8_t lines;
};
// Entry 1 has four lines, entry 2 one, entries 3 and 5 share their address (and so a slot).
inline constexpr TestRow TEST_ROWS[20] = {
    {0x3000, 4}, {0x3080, 1}, {0x30A0, 2}, {0x30E0, 3}, {0x30A0, 2}, {0x3140, 1}, {0x3160, 1},
    {0x3180, 1}, {0x31A0, 1}, {0x31C0, 1}, {0x31E0, 1}, {0x3200, 1}, {0x3220, 1}, {0x3240, 1},
    {0x3260, 1}, {0x3280, 1}, {0x32A0, 1}, {0x32C0, 1}, {0x32E0, 1}, {0x3300, 1},
};
inline constexpr std::size_t TEST_TABLE_OFFSET = 0x2168; // game 1's pointer table

// The levels the image holds for a color of a line of an entry (all within 0 to 7).
PaletteColor TestLevels(std::size_t entry, std::size_t line, std::size_t color);

// A game-1 image (header, table, palette data, valid checksum), or with `recognised` false an
// image whose header names no known game.
RomImage BuildTestImage(bool recognised = true);

// Label-file text of 20 records: "Palette k", then "Line 1 of k" ... "Line 4 of k".
std::string TestLabelText();
