#include "cli/word_changes.h"

#include <map>
#include <span>

#include "rom/rom_file.h"

std::vector<WordChange> PlannedWordChanges(const PaletteStore& store)
{
  std::vector<WordChange> changes;
  const std::optional<RomFile> image = RomFile::Open(store.RomPath, RomFile::Mode::Read);
  // Rows that share a slot each write its changed words, to the same place: list each place
  // once, under the first row, with the word the file ends up holding there.
  std::map<std::uint64_t, std::size_t> listed;
  for (const WordWrite& write : PendingWrites(store)) {
    if (const auto found = listed.find(write.offset); found != listed.end()) {
      changes[found->second].new_word = write.word;
      continue;
    }
    std::optional<ColorWord> old_word;
    std::array<std::uint8_t, 2> bytes{};
    if (image && image->ReadAt(write.offset, bytes) == bytes.size())
      old_word = ColorWord{bytes[0], bytes[1]};
    listed.emplace(write.offset, changes.size());
    changes.push_back({write.row, write.line, write.color, write.offset, old_word, write.word});
  }
  return changes;
}
