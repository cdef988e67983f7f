#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "model/palette_store.h"
#include "rom/front_end.h"

enum class LoadStatus
{
  Loaded,    // the store holds the image's palettes and item 0 of the list is selected
  GaveUp,    // the user gave up at the game prompt; nothing changed
  CannotOpen // the image could not be opened; nothing changed, nobody was asked
};

struct LoadResult
{
  LoadStatus status = LoadStatus::GaveUp;
  std::string error; // the system's reason when the image could not be opened
  // Pointer-table rows that gave an entry with colors (a readable address and a known length
  // code). 0 after a load means the table is not where this game keeps it: the image is a
  // release or a hack that the editor does not know, and the caller should say so.
  std::size_t valid_rows = 0;
  // What became of a save of this image that had stopped part-way, for the user to read: its
  // journal applied (the image is back as it was before that save), or refused. Empty when
  // no journal was left. Set whatever the status.
  std::string journal_notice;
  // Set when a line of the label file has other than a name and four captions: its file and
  // line number, for a warning. The names are read as the file has them all the same.
  std::string label_warning;
};

// Loads the image at RomPath: first puts back a save of it that stopped part-way (see
// save_journal.h), then identifies the game, reads its label file from the first of
// `label_dirs` that holds one (see FindLabelFile), the pointer table and every palette, fills
// the list and selects its first item (which runs the list's selection handler before this
// returns). On GaveUp and CannotOpen nothing in the store or the list has changed.
LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::vector<std::filesystem::path>& label_dirs);

// The same with one folder for the label files.
LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::filesystem::path& label_dir);
