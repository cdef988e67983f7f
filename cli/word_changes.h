#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/palette_writer.h"

// One color word that saving the store would change in its image.
struct WordChange
{
  std::size_t entry = 0; // the first entry, in table order, whose lines hold the word
  std::size_t line = 0;  // 1 to 4
  std::size_t color = 0; // 0 to 15
  std::uint64_t offset = 0;
  std::optional<ColorWord> old_word; // as the file holds it now; nothing past its end
  ColorWord new_word;
};

// The color words a save of the store would change (see PendingWrites), each place once, in
// the order the save writes them, with the words the image holds there now. Reads the
// image; writes nothing.
std::vector<WordChange> PlannedWordChanges(const PaletteStore& store);
