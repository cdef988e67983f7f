#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/palette_store.h"
#include "rom/front_end.h"
#include "rom/palette_writer.h"
#include "rom/save_journal.h"

enum class LoadStatus
{
  Loaded,    // the store holds the image's palettes and item 0 of the list is selected
  GaveUp,    // the user gave up at the game prompt; nothing changed
  CannotOpen // the image could not be opened, or another program's save of it outlasted the
             // wait; nothing changed, nobody was asked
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
//
// RomPath is resolved once (CanonicalImagePath), and the image is read through one open file
// while the load holds its save lock shared: a save in progress is waited for, up to
// `lock_wait`, as saves wait for each other, and then the load gives up (CannotOpen, with
// SAVE_BUSY_LOADING as the error). So the load never sees a save half done, and the checksum
// rule it records holds for the image as a whole save left it. The lock is let go while the
// game prompt waits for the user, and taken again after.
LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::vector<std::filesystem::path>& label_dirs,
                   std::chrono::milliseconds lock_wait = SAVE_LOCK_WAIT);

// The same with one folder for the label files.
LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::filesystem::path& label_dir);

// A change of the store between a load and a save: true to save what it changed, false to
// write nothing. It sees the load's result (its notices, its valid rows).
using StoreChange = std::function<bool(PaletteStore& store, const LoadResult& loaded)>;

struct ChangeResult
{
  LoadResult load;
  std::optional<SaveResult> save; // nothing when the load failed or the change saved nothing
};

// A read-modify-write of the image in one step, for changes made without a user in the loop
// (qvpal import): LoadRom, then `change` on the store as loaded, then the save of the changed
// colors (SaveRom's work), all under the image's exclusive save lock, taken before the first
// read and let go after the last write. Two such changes of one image run one after the
// other, the second on what the first wrote, or one gives up after `lock_wait` and writes
// nothing. The game prompt runs with the lock held. An image that cannot be opened for writing
// is loaded as LoadRom does, and a change that asks to save then fails with the reason.
ChangeResult LoadChangeAndSave(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                               const std::vector<std::filesystem::path>& label_dirs,
                               const StoreChange& change,
                               std::chrono::milliseconds lock_wait = SAVE_LOCK_WAIT);
