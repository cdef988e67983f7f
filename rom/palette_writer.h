#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"

class RomFile;

struct SaveResult
{
  bool ok = true;
  std::string error; // the reason when the save failed
};

// One color word that a save writes.
struct WordWrite
{
  std::size_t row = 0;   // the row of Entries that writes it
  std::size_t line = 0;  // 1 to 4
  std::size_t color = 0; // 0 to 15
  std::uint64_t offset = 0;
  ColorWord word{};
};

// The words a save of the store would write, in the order it writes them: for rows 1 to
// EntryCount in ascending order, every word of the row's lines whose cell encodes differently
// from the colors as loaded (or last saved), and that lies wholly inside the image as it was
// loaded. Rows that share a slot each write its changed words.
std::vector<WordWrite> PendingWrites(const PaletteStore& store);

// Writes the colors that were changed since the image was loaded (or last saved) back into
// the image at RomPath, in place, and nothing else: every other word keeps its exact bytes,
// bits that carry no color included. A header checksum that was valid when the image was
// loaded is kept valid. Never creates, grows or shrinks the file; with no game loaded it opens
// nothing.
//
// All or nothing, one save at a time:
// - RomPath is resolved once (CanonicalImagePath): the file opened is the one the name leads
//   to through every link, and its journal goes beside that file.
// - It holds the image's save lock (RomFile::LockExclusive) from before its identity check to
//   its last write, waiting at most SAVE_LOCK_WAIT for another save to finish, else fails
//   with a message that another program is saving the image. The checksum's sum and the old
//   words are read under the lock, so two saves run one after the other and each writes only
//   its own changed words.
// - A journal left by a save that stopped part-way is applied first (see save_journal.h).
// - Refuses, writing nothing, a file that is no longer the image that was loaded (its
//   length, name, serial or pointer table differ) and one whose checksum cannot be read.
// - Before the first write it creates and syncs the save's journal as a new file, never over
//   anything at its name (see save_journal.h); when no journal can be created anywhere, it
//   fails with the image untouched. Then it writes the changed words,
//   the checksum word last, syncs the image and deletes the journal.
// - On a failure part-way it writes the old bytes of every journalled word back at once and
//   reports the reason; when even that fails the journal stays, and the next load puts the
//   image back.
// After a successful save the baseline holds what was written.
SaveResult SaveRom(PaletteStore& store);

// Puts all of `bytes` at `offset` of the open image; false, with the reason in `error`, when
// not all of them reached the file.
using ImageWriter = std::function<bool(RomFile& image, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes, std::string* error)>;

// SaveRom with every write going through `writer` (putting old bytes back too), so that a
// test can make one fail, or stop the save there as a killed program would by throwing.
SaveResult SaveRom(PaletteStore& store, const ImageWriter& writer);
// The same with another wait for the save lock.
SaveResult SaveRom(PaletteStore& store, const ImageWriter& writer,
                   std::chrono::milliseconds lock_wait);

// The save itself, on an image the caller has open for writing at `real_path` (resolved) and
// holds the exclusive save lock of (see LoadChangeAndSave): a leftover journal applied, the
// identity check, the journal, the writes.
SaveResult SaveLockedImage(PaletteStore& store, RomFile& image,
                           const std::filesystem::path& real_path, const ImageWriter& writer);

// The loaded image as a save of the store would leave it, byte for byte: the same changed
// words and the same header checksum rule, computed by the same code as SaveRom. The image is
// only read (under its save lock, so that no save is half done in what is read), and nothing
// in the store changes. Fails, with the reason, where SaveRom would refuse the image (it is no
// longer the image that was loaded, or a save of it stopped part-way) or cannot read it.
struct EditedImage
{
  bool ok = true;
  std::string error; // the reason when it failed
  std::vector<std::uint8_t> bytes;
};
EditedImage ImageWithEdits(const PaletteStore& store);

// Writes ImageWithEdits into the file `copy`, created or replaced whole. Never writes over
// the image itself, also not through a link or a second name of it.
SaveResult WriteImageWithEdits(const PaletteStore& store, const std::filesystem::path& copy);
