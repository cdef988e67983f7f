#include "cli/word_changes.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>

#include "rom/rom_file.h"

namespace {

constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;

} // namespace

std::vector<WordChange> PlannedWordChanges(const PaletteStore& store)
{
  std::vector<WordChange> changes;
  const GameInfo* game = CurrentGame(store);
  const std::optional<RomFile> image = RomFile::Open(store.RomPath, RomFile::Mode::Read);
  if (game == nullptr || !image)
    return changes;
  const std::size_t count = std::min<std::size_t>(game->EntryCount, ENTRY_ROWS - 1);
  std::set<std::uint64_t> listed;
  for (std::size_t r = 1; r <= count; ++r) {
    const PaletteEntry& entry = store.Entries[r];
    const std::size_t lines = std::min<std::size_t>(entry.LineCount, MAX_LINE);
    if (lines == 0 || entry.Address < 0 || entry.Slot >= SLOT_COUNT)
      continue;
    const auto address = static_cast<std::uint64_t>(entry.Address);
    std::array<std::uint8_t, LINE_BYTES * MAX_LINE> bytes{};
    const std::size_t read = image->ReadAt(address, std::span(bytes).first(LINE_BYTES * lines));
    for (std::size_t i = 0; i < COLORS_PER_LINE * lines; ++i) {
      const std::size_t line = 1 + i / COLORS_PER_LINE;
      const std::size_t color = i % COLORS_PER_LINE;
      const PaletteColor& level = store.Slots[entry.Slot][line][color];
      std::optional<ColorWord> old_word;
      if (2 * i + 1 < read)
        old_word = ColorWord{bytes[2 * i], bytes[2 * i + 1]};
      if (!old_word)
        continue; // past the end of the image: saving never grows the file
      if (DecodeColorWord(old_word->First, old_word->Second) == level)
        continue;
      const std::uint64_t offset = address + 2 * i;
      if (!listed.insert(offset).second)
        continue;
      changes.push_back({r, line, color, offset, old_word, EncodeColorWord(level)});
    }
  }
  return changes;
}

SaveResult SaveImage(PaletteStore& store)
{
  return SaveRom(store);
}
