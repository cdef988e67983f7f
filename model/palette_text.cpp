#include "model/palette_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/color_codec.h"

namespace {

constexpr int FIRST_LINE = 1;
constexpr int LAST_LINE = 4;
constexpr int COLOR_COUNT = static_cast<int>(COLORS_PER_LINE);

char LevelDigit(std::uint8_t level)
{
  // Every level takes exactly one character, so the text keeps its fixed length; a level the
  // console cannot show is written as the one it shows and saves instead.
  return static_cast<char>('0' + std::min(level, MAX_LEVEL));
}

// The level of each place after the marker, in text order. Places are counted in characters,
// not bytes: a character of several UTF-8 bytes (a UTF-8 lead byte with its continuation
// bytes) takes one place and, being no digit, gives level 0.
std::array<std::uint8_t, PALETTE_TEXT_DIGITS> PlaceLevels(std::string_view digits)
{
  std::array<std::uint8_t, PALETTE_TEXT_DIGITS> levels{};
  std::size_t place = 0;
  std::size_t at = 0;
  while (at < digits.size() && place < levels.size()) {
    std::size_t next = at + 1;
    while (next < digits.size() && (static_cast<unsigned char>(digits[next]) & 0xC0u) == 0x80u)
      ++next;
    const char c = digits[at];
    if (next == at + 1 && c >= '0' && c <= '9') {
      // 8 and 9 have no place in the three bits of a level: keep the brightest level instead,
      // so the store only ever holds levels that display and saving can encode.
      levels[place] = std::min(static_cast<std::uint8_t>(c - '0'), MAX_LEVEL);
    }
    ++place;
    at = next;
  }
  return levels;
}

} // namespace

std::string FormatPaletteText(const PaletteStore& store)
{
  std::string text(PALETTE_TEXT_MARKER);
  text.reserve(PALETTE_TEXT_LENGTH);
  for (int line = FIRST_LINE; line <= LAST_LINE; ++line) {
    for (int color = 0; color < COLOR_COUNT; ++color) {
      const PaletteColor* cell = SelectedCell(store, line, color);
      const PaletteColor levels = cell ? *cell : PaletteColor{};
      text += LevelDigit(levels.Red);
      text += LevelDigit(levels.Green);
      text += LevelDigit(levels.Blue);
    }
  }
  return text;
}

bool ParsePaletteText(std::string_view text, PaletteStore& store)
{
  if (!text.starts_with(PALETTE_TEXT_MARKER))
    return false;
  const auto levels = PlaceLevels(text.substr(PALETTE_TEXT_MARKER.size()));
  std::size_t place = 0;
  for (int line = FIRST_LINE; line <= LAST_LINE; ++line) {
    for (int color = 0; color < COLOR_COUNT; ++color, place += 3) {
      if (PaletteColor* cell = SelectedCell(store, line, color))
        *cell = {levels[place], levels[place + 1], levels[place + 2]};
    }
  }
  return true;
}
