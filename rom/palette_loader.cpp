#include "rom/palette_loader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/color_codec.h"
#include "model/numeric_value.h"
#include "rom/checksum.h"
#include "rom/game_identification.h"
#include "rom/image_identity.h"
#include "rom/label_file.h"
#include "rom/rom_file.h"
#include "rom/save_journal.h"

namespace {

constexpr std::size_t ROW_BYTES = 8;
constexpr std::size_t FIELDS_PER_RECORD = 5;
constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
constexpr std::size_t MAX_ENTRY = ENTRY_ROWS - 1;

// The number of lines that a pointer-table length code announces: a count of long words
// minus one, 8 long words per line.
std::optional<std::uint8_t> LineCountFromCode(std::uint8_t code)
{
  switch (code) {
  case 7:
    return 1;
  case 15:
    return 2;
  case 23:
    return 3;
  case 31:
    return 4;
  default:
    return std::nullopt;
  }
}

// The file offset that the game's TableOffset spells in hexadecimal.
std::optional<std::uint64_t> TableOffsetOf(const GameInfo& game)
{
  const std::optional<std::int64_t> offset = RoundHalfEven(NumericValue("&H" + game.TableOffset));
  if (!offset || *offset < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(*offset);
}

// Sonic 2's three retail releases keep the pointer table at slightly different offsets. The
// two release digits after the serial number ("GM 00001051-00") tell them apart; the game
// table's offset is the one of release 01, and stays in force for any other digits.
constexpr std::uint64_t SONIC2_GAME = 3;
constexpr std::uint64_t RELEASE_DIGITS_OFFSET = 0x18C;
struct ReleaseTable
{
  char digits[2];
  std::uint64_t table_offset;
};
constexpr ReleaseTable SONIC2_RELEASES[] = {
    {{'0', '0'}, 0x2776},
    {{'0', '1'}, 0x2782},
    {{'0', '2'}, 0x2778},
};

std::optional<std::uint64_t> PointerTableOffset(const PaletteStore& store, const GameInfo& game,
                                                const RomFile* image)
{
  if (store.GameType == SONIC2_GAME && image != nullptr) {
    if (const auto digits = image->BytesAt(RELEASE_DIGITS_OFFSET, 2)) {
      for (const ReleaseTable& release : SONIC2_RELEASES) {
        if ((*digits)[0] == release.digits[0] && (*digits)[1] == release.digits[1])
          return release.table_offset;
      }
    }
  }
  return TableOffsetOf(game);
}

// The cartridge header: a palette there would be the console's own data (names, serial,
// ROM and RAM ranges, the checksum), never colors.
constexpr std::uint64_t HEADER_END = 0x200;

// True when a row's palette range can hold colors: outside the header, clear of the pointer
// table being read, and on an even address (the console reads color words only there). A
// table read from the wrong place (an unknown release, a hack) gives such rows, and saving
// an edit through them would damage the header or the table itself.
bool PlausibleRange(std::uint64_t address, std::size_t lines, std::uint64_t table_start,
                    std::uint64_t table_end)
{
  const std::uint64_t end = address + LINE_BYTES * lines;
  if (address % 2 != 0 || address < HEADER_END)
    return false;
  return end <= table_start || address >= table_end;
}

// Reads the rows' names and captions; a warning when a line of the file holds other than one
// row's fields, from where the rows' texts stop lining up.
std::string ReadLabels(PaletteStore& store, const std::filesystem::path& label_path,
                       std::size_t count)
{
  // A field the file does not have keeps the row's previous text.
  const LabelFields read = ReadLabelFile(label_path, FIELDS_PER_RECORD * count, FIELDS_PER_RECORD);
  const std::vector<std::string>& fields = read.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    PaletteEntry& entry = store.Entries[1 + i / FIELDS_PER_RECORD];
    std::string* const targets[FIELDS_PER_RECORD] = {
        &entry.Name, &entry.LineLabel1, &entry.LineLabel2, &entry.LineLabel3, &entry.LineLabel4};
    *targets[i % FIELDS_PER_RECORD] = fields[i];
  }
  if (read.odd_line == 0)
    return {};
  return "label file " + Utf8FromPath(label_path) + ", line " + std::to_string(read.odd_line) +
         ": " + std::to_string(read.odd_line_fields) +
         (read.odd_line_fields == 1 ? " field" : " fields") +
         " where a line holds 5 (a name and four captions), perhaps a quote left open; the "
         "names and captions from there on may belong to other palettes";
}

// Sets Address and LineCount of row k from its 8 table bytes, or marks the row empty when
// they could not be read.
void ReadTableRow(PaletteStore& store, std::size_t k, const std::uint8_t* row)
{
  PaletteEntry& entry = store.Entries[k];
  if (row == nullptr) {
    // The pointer is unknown: the row gets no colors and saving writes nothing for it.
    entry.Address = 0;
    entry.LineCount = 0;
    return;
  }
  auto& parts = store.AddressBytes;
  parts[1] = row[0];
  parts[2] = std::int32_t{row[1]} << 16;
  parts[3] = std::int32_t{row[2]} << 8;
  parts[4] = row[3];
  if (row[0] >= 0x80) {
    // 2^31 or more fits no signed 32-bit Address and is no offset into any image.
    entry.Address = 0;
    entry.LineCount = 0;
    return;
  }
  parts[1] = std::int32_t{row[0]} << 24;
  entry.Address = parts[1] + parts[2] + parts[3] + parts[4];
  // Bytes 4 to 6 (palette-RAM destination and the count's high byte) are not needed. An
  // unknown length code gives no lines even where an earlier load of another image gave
  // some: that count would belong to the other image.
  entry.LineCount = LineCountFromCode(row[ROW_BYTES - 1]).value_or(0);
}

// The bytes of colors past the end of the image repeat the last byte read in the same place
// of a color (first or second byte), or 0 before any was read.
struct ShortReadFill
{
  std::uint8_t last_first = 0;
  std::uint8_t last_second = 0;
};

// Decodes `lines` lines of colors into the slot from the bytes of the entry's data that lie
// inside the image (`present`, possibly fewer than the lines need).
void DecodeColors(std::span<const std::uint8_t> present, std::size_t lines, SlotColors& slot,
                  ShortReadFill& fill)
{
  for (std::size_t line = 1; line <= lines; ++line) {
    for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
      const std::size_t at = LINE_BYTES * (line - 1) + 2 * color;
      if (at < present.size())
        fill.last_first = present[at];
      if (at + 1 < present.size())
        fill.last_second = present[at + 1];
      slot[line][color] = DecodeColorWord(fill.last_first, fill.last_second);
    }
  }
}

// The palette data of a game lies close together (about 2 to 6 KiB in the real images), so
// one positioned read of the whole run replaces one read per row when the run is short.
constexpr std::uint64_t MAX_SINGLE_READ = 64 * 1024;

// The bytes of the image from `start`, read once, for the rows' colors.
struct PaletteBlock
{
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes; // cut at the end of the image

  // The part of [offset, offset + length) inside the block, or nothing when the range does
  // not start in the block's span; `span_end` is where the span that was asked for ends.
  std::optional<std::span<const std::uint8_t>> Part(std::uint64_t offset, std::size_t length,
                                                    std::uint64_t span_end) const
  {
    if (offset < start || offset + length > span_end)
      return std::nullopt;
    const auto from = static_cast<std::size_t>(offset - start);
    if (from >= bytes.size())
      return std::span<const std::uint8_t>(); // past the end of the image
    return std::span(bytes).subspan(from, std::min(length, bytes.size() - from));
  }
};

// How a load holds the image's save lock while it reads.
enum class LockKind
{
  Shared,   // a load: other loads read alongside, saves wait
  Exclusive // a load that a change and a save follow (LoadChangeAndSave)
};

// The image open under its save lock, a journal that a stopped save left applied first.
struct HeldImage
{
  std::filesystem::path real_path; // resolved once; everything is done through it
  std::optional<RomFile> file;
  bool busy = false;       // another save held the lock for longer than the wait
  bool not_opened = false; // the file could not be opened (in the mode the lock asks for)
  std::string error;       // why the file is not open
  std::string notices;     // what became of journals, for the user
};

void AddNotice(std::string& notices, const std::string& text)
{
  // A journal that could not be dealt with is said once, however often it was met.
  if (text.empty() || notices.find(text) != std::string::npos)
    return;
  if (!notices.empty())
    notices += '\n';
  notices += text;
}

// Opens the image and takes its lock. A journal found while holding the lock belongs to a save
// that stopped part-way (no save runs while the lock is held), so it is applied, under the
// exclusive lock, before anything is read: a load never reads a half-written image.
void OpenUnderLock(HeldImage& held, LockKind kind, std::chrono::milliseconds wait)
{
  constexpr int RECOVERIES = 2; // a second save may stop between a recovery and the relock
  int recoveries = 0;
  for (;;) {
    std::string error;
    const RomFile::Mode mode =
        kind == LockKind::Exclusive ? RomFile::Mode::ReadWrite : RomFile::Mode::Read;
    std::optional<RomFile> file = RomFile::Open(held.real_path, mode, &error);
    if (!file) {
      held.not_opened = true;
      held.error = error;
      return;
    }
    const RomFile::LockResult lock = kind == LockKind::Exclusive ? file->LockExclusive(wait, &error)
                                                                 : file->LockShared(wait, &error);
    if (lock == RomFile::LockResult::Busy) {
      held.busy = true;
      held.error = std::string(SAVE_BUSY_LOADING);
      return;
    }
    if (lock == RomFile::LockResult::Failed && kind == LockKind::Exclusive) {
      held.error = "It cannot be locked for saving: " + error;
      return;
    }
    // Where the system cannot lock the file at all, a load reads it unlocked.
    if (kind == LockKind::Exclusive) {
      AddNotice(held.notices, RecoverFromJournal(*file, held.real_path).message);
      held.file = std::move(file);
      return;
    }
    const std::vector<std::filesystem::path> places = JournalPlaces(*file, held.real_path);
    if (!JournalFileAt(places) || recoveries == RECOVERIES) {
      AddNotice(held.notices, ReportTakenPlaces(places).message);
      held.file = std::move(file);
      return;
    }
    ++recoveries;
    file.reset();
    std::optional<RomFile> writable =
        RomFile::Open(held.real_path, RomFile::Mode::ReadWrite, &error);
    if (!writable) {
      AddNotice(held.notices, "A save of this image did not finish, and the image cannot be "
                              "opened for writing to put back its old bytes (" +
                                  error +
                                  "). Its journal is kept and applied when the image can be "
                                  "written.");
      recoveries = RECOVERIES;
      continue;
    }
    if (writable->LockExclusive(wait, &error) == RomFile::LockResult::Busy) {
      held.busy = true;
      held.error = std::string(SAVE_BUSY_LOADING);
      return;
    }
    const JournalRecovery recovery = RecoverFromJournal(*writable, held.real_path);
    AddNotice(held.notices, recovery.message);
    if (recovery.outcome == JournalRecovery::Outcome::Kept)
      recoveries = RECOVERIES;
  }
}

// LoadRom, holding the lock of `kind` from before the first read of the image to the last. A
// load for a change leaves the image open and locked in `held` for the caller.
LoadResult LoadHeld(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                    const std::vector<std::filesystem::path>& label_dirs, LockKind kind,
                    std::chrono::milliseconds wait, HeldImage& held)
{
  // The path is resolved once: the file read, the journal looked for and the lock are one
  // file's, whatever links lead to it.
  if (!store.RomPath.empty())
    held.real_path = CanonicalImagePath(PathFromUtf8(store.RomPath));
  OpenUnderLock(held, kind, wait);
  if (!held.file)
    return {LoadStatus::CannotOpen, held.error, 0, std::move(held.notices), {}};

  if (const std::optional<std::uint8_t> named = GameFromHeader(*held.file)) {
    store.GameType = *named;
  } else {
    const std::uint8_t before = store.GameType;
    // No file stays open, and no load holds up saves, while the modal prompt waits for the
    // user. A load for a change keeps its lock: its prompt is answered without waiting.
    if (kind == LockKind::Shared)
      held.file.reset();
    if (AskForGame(store, prompt).status == IdentifyStatus::GaveUp)
      return {LoadStatus::GaveUp, {}, 0, std::move(held.notices), {}};
    if (!held.file) {
      OpenUnderLock(held, kind, wait);
      if (!held.file) {
        store.GameType = before;
        return {LoadStatus::CannotOpen, held.error, 0, std::move(held.notices), {}};
      }
    }
  }
  const RomFile& image = *held.file;

  const GameInfo* game = CurrentGame(store);
  const GameInfo no_game{};
  if (game == nullptr)
    game = &no_game;
  const std::size_t count = std::min<std::size_t>(game->EntryCount, MAX_ENTRY);

  list.Clear();
  std::string label_warning;
  if (count > 0)
    label_warning = ReadLabels(store, FindLabelFile(label_dirs, game->LabelFile), count);
  for (std::size_t k = 1; k <= count; ++k)
    list.AddItem(std::to_string(k) + ": " + store.Entries[k].Name);

  // Everything below is read from the one open file, under the lock: the checksum rule is
  // decided on the image as a whole save left it.
  LoadedImage& loaded = store.Loaded;
  loaded = LoadedImage{};
  const std::optional<std::uint64_t> table_offset = PointerTableOffset(store, *game, &image);
  ReadImageIdentity(&image, table_offset.value_or(0), table_offset ? ROW_BYTES * count : 0, loaded);
  const std::optional<ImageChecksum> checksum = ReadImageChecksum(image);
  loaded.ChecksumValid = checksum && checksum->stored == checksum->sum;
  const std::vector<std::uint8_t>& table = loaded.Table;
  const std::uint64_t table_end = loaded.TableOffset + ROW_BYTES * count;

  for (std::size_t k = 1; k <= count; ++k) {
    const std::size_t start = ROW_BYTES * (k - 1);
    ReadTableRow(store, k, start + ROW_BYTES <= table.size() ? table.data() + start : nullptr);
    PaletteEntry& entry = store.Entries[k];
    if (entry.LineCount > 0 && !PlausibleRange(static_cast<std::uint64_t>(entry.Address),
                                               entry.LineCount, loaded.TableOffset, table_end)) {
      entry.Address = 0;
      entry.LineCount = 0;
    }
    entry.Slot = static_cast<std::uint8_t>(k);
    // Rows with one Address share the slot of the last of them. Row 0 takes part in the
    // comparison, so a row at Address 0 also becomes row 0's slot.
    for (std::size_t j = 0; j <= k; ++j) {
      if (store.Entries[j].Address == entry.Address)
        store.Entries[j].Slot = entry.Slot;
    }
  }

  for (SlotColors& slot : store.Slots)
    slot = SlotColors{};
  store.SelectedEntry = 1;

  // A shared slot holds as many lines as the longest row of its group, so that no row of the
  // group writes zero words over lines it has in the image when saved.
  std::array<std::size_t, SLOT_COUNT> lines{};
  for (std::size_t k = 1; k <= count; ++k) {
    const PaletteEntry& entry = store.Entries[k];
    const std::size_t own = std::min<std::size_t>(entry.LineCount, MAX_LINE);
    lines[k] = std::max(lines[k], own);
    lines[entry.Slot] = std::max(lines[entry.Slot], own);
  }

  // Every row's colors go into the slot with the row's own number; the shared slot of a
  // group is the last row's, so it receives the group's colors last.
  std::uint64_t first = UINT64_MAX;
  std::uint64_t end = 0;
  for (std::size_t k = 1; k <= count; ++k) {
    if (lines[k] == 0)
      continue;
    const auto address = static_cast<std::uint64_t>(store.Entries[k].Address);
    first = std::min(first, address);
    end = std::max(end, address + LINE_BYTES * lines[k]);
  }
  PaletteBlock block;
  if (first < end && end - first <= MAX_SINGLE_READ) {
    block.start = first;
    block.bytes.resize(static_cast<std::size_t>(end - first));
    block.bytes.resize(image.ReadAt(first, block.bytes));
  } else {
    end = 0; // no block: every row reads its own bytes
  }

  ShortReadFill fill;
  for (std::size_t k = 1; k <= count; ++k) {
    if (lines[k] == 0)
      continue;
    const auto address = static_cast<std::uint64_t>(store.Entries[k].Address);
    const std::size_t length = LINE_BYTES * lines[k];
    std::array<std::uint8_t, LINE_BYTES * MAX_LINE> own{};
    std::span<const std::uint8_t> present;
    if (auto part = block.Part(address, length, end))
      present = *part;
    else
      present = std::span(own).first(image.ReadAt(address, std::span(own).first(length)));
    DecodeColors(present, lines[k], store.Slots[k], fill);
  }
  store.Baseline = store.Slots;

  LoadResult result{LoadStatus::Loaded, {}, 0, std::move(held.notices), std::move(label_warning)};
  for (std::size_t k = 1; k <= count; ++k)
    result.valid_rows += store.Entries[k].LineCount > 0 ? 1U : 0U;

  // The selection runs the list's handler, which must see the complete new store, and (a
  // window drawing the palette) no file held open or locked. A load for a change keeps both.
  if (kind == LockKind::Shared)
    held.file.reset();
  list.SelectItem(0);
  return result;
}

} // namespace

LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::filesystem::path& label_dir)
{
  return LoadRom(store, prompt, list, std::vector<std::filesystem::path>{label_dir});
}

LoadResult LoadRom(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                   const std::vector<std::filesystem::path>& label_dirs,
                   std::chrono::milliseconds lock_wait)
{
  HeldImage held; // closed, and its lock let go, on the way out
  return LoadHeld(store, prompt, list, label_dirs, LockKind::Shared, lock_wait, held);
}

ChangeResult LoadChangeAndSave(PaletteStore& store, const GamePrompt& prompt, PaletteList& list,
                               const std::vector<std::filesystem::path>& label_dirs,
                               const StoreChange& change, std::chrono::milliseconds lock_wait)
{
  ChangeResult result;
  HeldImage held;
  result.load = LoadHeld(store, prompt, list, label_dirs, LockKind::Exclusive, lock_wait, held);
  std::string cannot_write;
  if (result.load.status == LoadStatus::CannotOpen && held.not_opened) {
    // Not to be opened for writing (read-only, say): the change may still turn out to change
    // nothing, which needs no writing, so a load that only reads goes ahead.
    cannot_write = result.load.error;
    held = HeldImage{};
    result.load = LoadHeld(store, prompt, list, label_dirs, LockKind::Shared, lock_wait, held);
    held.file.reset();
  }
  if (result.load.status != LoadStatus::Loaded || !change(store, result.load))
    return result;
  if (!held.file) {
    result.save = SaveResult{false, cannot_write};
    return result;
  }
  if (held.file->MarkedReadOnly()) {
    result.save = SaveResult{false, SystemReason(EACCES)};
    return result;
  }
  result.save =
      SaveLockedImage(store, *held.file, held.real_path,
                      [](RomFile& image, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                         std::string* error) { return image.WriteAt(offset, bytes, error); });
  return result;
}
