#include "rom/palette_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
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

// The checksum after the writes: the sum before, corrected by the words the writes change.
// Reads the old bytes of the written span once; nothing when that read fails.
std::optional<std::uint16_t> SumAfterWrites(const RomFile& image, const ImageChecksum& before,
                                            const std::vector<RowWrite>& writes)
{
  if (writes.empty())
    return before.sum;
  std::uint64_t first = writes.front().offset;
  std::uint64_t last = 0;
  for (const RowWrite& write : writes) {
    first = std::min(first, write.offset);
    last = std::max(last, write.offset + write.length);
  }
  const auto old_bytes = image.BytesAt(first, static_cast<std::size_t>(last - first));
  if (!old_bytes)
    return std::nullopt;
  // Later rows win where ranges overlap, as in the file.
  std::vector<std::uint8_t> new_bytes = *old_bytes;
  for (const RowWrite& write : writes)
    std::copy_n(write.bytes.begin(), write.length,
                new_bytes.begin() + static_cast<std::ptrdiff_t>(write.offset - first));

  // A last odd byte of the covered range is no word and does not count.
  const std::uint64_t words_end =
      CHECKSUM_START + ((before.end - CHECKSUM_START) & ~std::uint64_t{1});
  std::uint16_t sum = before.sum;
  for (std::uint64_t at = std::max(first, CHECKSUM_START); at < std::min(last, words_end); ++at) {
    const std::size_t i = static_cast<std::size_t>(at - first);
    // CHECKSUM_START is even, so a byte at an even offset is the high byte of its word.
    const unsigned shift = (at % 2 == 0) ? 8 : 0;
    sum = static_cast<std::uint16_t>(sum + (std::uint32_t{new_bytes[i]} << shift) -
                                     (std::uint32_t{(*old_bytes)[i]} << shift));
  }
  return sum;
}

// A file whose permissions grant nobody the right to write is treated as read-only even
// where the system would let this process write it (as it lets the superuser).
bool MarkedReadOnly(const std::filesystem::path& path)
{
  using std::filesystem::perms;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  return !ec && (status.permissions() &
                 (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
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
  std::optional<RomFile> image = RomFile::Open(store.RomPath, RomFile::Mode::ReadWrite, &error);
  if (!image)
    return {false, error};
  if (MarkedReadOnly(store.RomPath))
    return {false, SystemReason(EACCES)};
  const std::optional<std::uint64_t> size = image->Size();
  if (!size)
    return {false, SystemReason(EIO)};

  const std::vector<RowWrite> writes = PlanWrites(store, *size);

  // The checksum is kept up to date only where it was valid before: an image whose stored
  // word does not match (a prototype, or a hack with the check patched out) is left as it is.
  std::optional<std::uint16_t> new_checksum;
  if (const std::optional<ImageChecksum> before = ReadImageChecksum(*image);
      before && before->stored == before->sum)
    new_checksum = SumAfterWrites(*image, *before, writes);

  for (const RowWrite& write : writes) {
    if (!writer(*image, write.offset, std::span(write.bytes.data(), write.length), &error))
      return {false, error};
  }
  if (new_checksum) {
    const std::array<std::uint8_t, 2> word = {static_cast<std::uint8_t>(*new_checksum >> 8),
                                              static_cast<std::uint8_t>(*new_checksum)};
    if (!writer(*image, CHECKSUM_OFFSET, word, &error))
      return {false, error};
  }
  if (!image->Sync(&error))
    return {false, error};
  return {};
}
