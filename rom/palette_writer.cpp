#include "rom/palette_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "model/color_codec.h"
#include "rom/checksum.h"
#include "rom/rom_file.h"

namespace {

constexpr std::size_t LINE_BYTES = 2 * COLORS_PER_LINE;
constexpr std::size_t MAX_ENTRY = ENTRY_ROWS - 1;

// The bytes one row puts into the file, already cut to the part inside the file.
struct RowWrite
{
  std::uint64_t offset = 0;
  std::size_t length = 0;
  std::array<std::uint8_t, LINE_BYTES * MAX_LINE> bytes{};
};

// The rows' writes in ascending row order: LineCount lines of the slot that the row's Slot
// names, encoded as color words. A row's range past the end of the file is cut there, so the
// file never grows.
std::vector<RowWrite> PlanWrites(const PaletteStore& store, std::uint64_t file_size)
{
  std::vector<RowWrite> writes;
  const GameInfo* game = CurrentGame(store);
  const std::size_t count = game ? std::min<std::size_t>(game->EntryCount, MAX_ENTRY) : 0;
  writes.reserve(count);
  for (std::size_t r = 1; r <= count; ++r) {
    const PaletteEntry& entry = store.Entries[r];
    const std::size_t lines = std::min<std::size_t>(entry.LineCount, MAX_LINE);
    if (lines == 0 || entry.Address < 0 || entry.Slot >= SLOT_COUNT)
      continue;
    const auto offset = static_cast<std::uint64_t>(entry.Address);
    if (offset >= file_size)
      continue;
    RowWrite write;
    write.offset = offset;
    write.length =
        static_cast<std::size_t>(std::min<std::uint64_t>(LINE_BYTES * lines, file_size - offset));
    const SlotColors& slot = store.Slots[entry.Slot];
    for (std::size_t line = 1; line <= lines; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        // Levels above 7 (only a pasted text can store them) are written as 7.
        const ColorWord word = EncodeColorWord(slot[line][color]);
        const std::size_t at = LINE_BYTES * (line - 1) + 2 * color;
        write.bytes[at] = word.First;
        write.bytes[at + 1] = word.Second;
      }
    }
    writes.push_back(write);
  }
  return writes;
}

// The checksum as the rows reach the file one after another: the sum before, corrected by
// the words each row changes. Keeping the file's checksum in step after every row means that
// a save which stops part-way still leaves an image that boots, and that a later save still
// finds a valid checksum to keep up to date.
class ChecksumTracker
{
public:
  // Nothing when the old bytes of the span the rows write cannot be read.
  static std::optional<ChecksumTracker> Start(const RomFile& image, const ImageChecksum& before,
                                              const std::vector<RowWrite>& writes)
  {
    ChecksumTracker tracker;
    tracker.m_sum = before.sum;
    // A last odd byte of the covered range is no word and does not count.
    tracker.m_words_end = CHECKSUM_START + ((before.end - CHECKSUM_START) & ~std::uint64_t{1});
    if (writes.empty())
      return tracker;
    std::uint64_t last = 0;
    tracker.m_first = writes.front().offset;
    for (const RowWrite& write : writes) {
      tracker.m_first = std::min(tracker.m_first, write.offset);
      last = std::max(last, write.offset + write.length);
    }
    auto bytes = image.BytesAt(tracker.m_first, static_cast<std::size_t>(last - tracker.m_first));
    if (!bytes)
      return std::nullopt;
    tracker.m_bytes = std::move(*bytes);
    return tracker;
  }

  // The sum once `write` is in the file as well.
  std::uint16_t Apply(const RowWrite& write)
  {
    for (std::size_t i = 0; i < write.length; ++i) {
      const std::uint64_t at = write.offset + i;
      std::uint8_t& held = m_bytes[static_cast<std::size_t>(at - m_first)];
      if (at >= CHECKSUM_START && at < m_words_end) {
        // CHECKSUM_START is even, so a byte at an even offset is the high byte of its word.
        const unsigned shift = (at % 2 == 0) ? 8 : 0;
        m_sum = static_cast<std::uint16_t>(m_sum + (std::uint32_t{write.bytes[i]} << shift) -
                                           (std::uint32_t{held} << shift));
      }
      held = write.bytes[i];
    }
    return m_sum;
  }

private:
  std::uint64_t m_first = 0;
  std::vector<std::uint8_t> m_bytes; // the span's bytes as the file holds them now
  std::uint64_t m_words_end = 0;
  std::uint16_t m_sum = 0;
};

// True when the write changes a byte of the header's ROM end address, and so the range the
// checksum covers (possible only for a pointer into the header).
bool WritesRomEnd(const RowWrite& write)
{
  return write.offset < ROM_END_OFFSET + 4 && write.offset + write.length > ROM_END_OFFSET;
}

} // namespace

SaveResult SaveRom(const PaletteStore& store)
{
  return SaveRom(store,
                 [](RomFile& image, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                    std::string* error) { return image.WriteAt(offset, bytes, error); });
}

SaveResult SaveRom(const PaletteStore& store, const ImageWriter& writer)
{
  const GameInfo* game = CurrentGame(store);
  if (game == nullptr || game->EntryCount == 0)
    return {}; // nothing loaded: nothing to write, and no file is touched

  // Opening for writing first means a file that cannot be written gets no byte at all.
  // Never created or truncated: a path that names no file stays that way.
  std::string error;
  std::optional<RomFile> image =
      RomFile::Open(PathFromUtf8(store.RomPath), RomFile::Mode::ReadWrite, &error);
  if (!image)
    return {false, error};
  if (image->MarkedReadOnly()) // refused even where the system would let this process write
    return {false, SystemReason(EACCES)};
  const std::optional<std::uint64_t> size = image->Size();
  if (!size)
    return {false, SystemReason(EIO)};
  if (store.LoadedRomSize && *size != *store.LoadedRomSize) {
    // Another program has changed the file since it was loaded: its palettes need not be
    // where the pointer table said any more, so writing there could damage it.
    return {false, "the file is " + std::to_string(*size) + " bytes long now but was " +
                       std::to_string(*store.LoadedRomSize) +
                       " bytes when it was loaded; load it again before saving"};
  }

  const std::vector<RowWrite> writes = PlanWrites(store, *size);

  // The checksum is kept up to date only where it was valid before: an image whose stored
  // word does not match (a prototype, or a hack with the check patched out) is left as it is.
  std::optional<ChecksumTracker> checksum;
  std::optional<std::uint16_t> file_checksum; // the word the file holds now, where known
  if (const std::optional<ImageChecksum> before = ReadImageChecksum(*image);
      before && before->stored == before->sum) {
    checksum = ChecksumTracker::Start(*image, *before, writes);
    file_checksum = before->stored;
  }

  bool recount = false;
  for (const RowWrite& write : writes) {
    if (!writer(*image, write.offset, std::span(write.bytes.data(), write.length), &error))
      return {false, error};
    if (!checksum)
      continue;
    std::uint16_t sum = checksum->Apply(write);
    // Once a row has rewritten the ROM end address, the words the console adds up are no
    // longer the ones the tracker follows: count them again in the file as it is now.
    recount = recount || WritesRomEnd(write);
    if (recount) {
      const std::optional<ImageChecksum> now = ReadImageChecksum(*image);
      if (!now)
        return {false, SystemReason(EIO)};
      sum = now->sum;
    }
    if (write.offset < CHECKSUM_OFFSET + 2 && write.offset + write.length > CHECKSUM_OFFSET)
      file_checksum.reset(); // the row wrote over the checksum word
    if (file_checksum == sum)
      continue; // already right: a row that changes no word costs no extra write
    const std::array<std::uint8_t, 2> word = {static_cast<std::uint8_t>(sum >> 8),
                                              static_cast<std::uint8_t>(sum)};
    if (!writer(*image, CHECKSUM_OFFSET, word, &error))
      return {false, error};
    file_checksum = sum;
  }
  if (!image->Sync(&error))
    return {false, error};
  return {};
}
