#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/palette_store.h"

// The palette clipboard text: the marker, then one decimal digit per level for line 1 to 4,
// within each line color 0 to 15, within each color Red, Green, Blue. No separators.
inline constexpr std::string_view PALETTE_TEXT_MARKER = "QVTP_";
inline constexpr std::size_t PALETTE_TEXT_DIGITS = 4 * COLORS_PER_LINE * 3;
inline constexpr std::size_t PALETTE_TEXT_LENGTH = PALETTE_TEXT_MARKER.size() + PALETTE_TEXT_DIGITS;

// The text of lines 1 to 4 of the selected slot, always PALETTE_TEXT_LENGTH characters. A cell
// that the selection does not name is written as 0, 0, 0; a level above 7 as 7.
std::string FormatPaletteText(const PaletteStore& store);

// Writes lines 1 to 4 of the selected slot from a palette text in UTF-8. Returns false and
// changes nothing unless the text starts with PALETTE_TEXT_MARKER (case matters). Otherwise
// each level is the character at its place after the marker, counted in characters: a digit
// gives its value (8 and 9 give 7), anything else or a place past the end gives 0; characters
// after the last place are ignored. A cell that the selection does not name is skipped.
bool ParsePaletteText(std::string_view text, PaletteStore& store);
