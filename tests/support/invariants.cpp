/*
 * Checks the palette loader and the save path against the image bytes. CheckLoadedStore compares a
 * freshly loaded PaletteStore with the pointer table, the slot-sharing rule and the decoded
 * colors. For saves, ExpectedWords lists each color word whose encoding differs from its baseline,
 * keyed by offset so later rows win. ExpectedSave applies those words and refreshes the checksum,
 * and CheckSavedImage reports the first byte that differs. SaveAndCheck and SaveAndCheckWrites
 * copy the store before saving, then save a second time to see that nothing more changes.
 */
#include "tests/support/invariants.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "model/color_codec.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"

namespace {

// Header fields the checksum rule reads; the whole header up to the ROM end address must be
// in the image for the rule to apply.
constexpr std::size_t CHECKSUM_AT = 0x18E;
// The ROM end address is a 4-byte field, so the header reaches up to 0x1A8.
constexpr std::size_t ROM_END_AT = 0x1A4;
constexpr std::size_t HEADER_END = ROM_END_AT + 4;
// The sum starts at 0x200, past the checksum word at 0x18E, so rewriting the checksum never
// changes the sum itself.
constexpr std::size_t SUM_START = 0x200;
// A line is 32 bytes of two-byte color words; a table row is 8 bytes, its address in bytes 0 to 3
// and its length code in byte 7.
constexpr std::size_t LINE_BYTES = 32;
constexpr std::size_t TABLE_ROW_BYTES = 8;

// Reads four bytes most significant first, e.g. 00 00 22 08 gives 0x2208; the caller must keep at
// + 3 inside the span.
std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// The words from 0x200 to one past the ROM end address, clipped to the image; a last odd
// byte is no word.
std::uint16_t Recount(std::span<const std::uint8_t> image)
{
  // The header's end address is inclusive, hence + 1: end 0x3FFF in a 0x4000-byte image sums words
  // 0x200 through 0x3FFE, and an end past the image is clipped to its size.
  const std::uint64_t end =
      std::min<std::uint64_t>(std::uint64_t{BigEndian32(image, ROM_END_AT)} + 1, image.size());
  std::uint16_t sum = 0;
  for (std::size_t at = SUM_START; at + 1 < end; at += 2)
    sum = static_cast<std::uint16_t>(sum + (image[at] << 8 | image[at + 1]));
  return sum;
}

std::uint16_t StoredChecksum(std::span<const std::uint8_t> image)
{
  return static_cast<std::uint16_t>(image[CHECKSUM_AT] << 8 | image[CHECKSUM_AT + 1]);
}

std::size_t RowCount(const PaletteStore& store)
{
  const GameInfo* game = CurrentGame(store);
  // Entries are used from index 1, so at most ENTRY_ROWS − 1 rows fit; with no current game there
  // are no rows.
  return game ? std::min<std::size_t>(game->EntryCount, ENTRY_ROWS - 1) : 0;
}

// The byte range [start, end) that a row writes in an image of `size` bytes; empty for a row
// that writes nothing.
struct RowRange
{
  std::size_t start = 0;
  std::size_t end = 0;
};

RowRange RangeOf(const PaletteEntry& entry, std::size_t size)
{
  if (entry.Address < 0 || entry.LineCount == 0)
    return {}; // writes nothing
  const auto start = static_cast<std::size_t>(entry.Address);
  // Example: Address 0x2208 with 3 lines in a 0x4000-byte image gives [0x2208, 0x2268); lines
  // above MAX_LINE are not counted.
  const std::size_t length = LINE_BYTES * std::min<std::size_t>(entry.LineCount, MAX_LINE);
  if (start >= size)
    return {};
  return {start, std::min(size, start + length)};
}

// The row of Entries whose range last covers the byte at `at` (0 for none).
std::size_t LastWriter(const PaletteStore& store, std::size_t size, std::size_t at)
{
  // Rows are scanned in order and every match overwrites writer, so the highest matching row wins;
  // empty ranges never match.
  std::size_t writer = 0;
  for (std::size_t r = 1; r <= RowCount(store); ++r) {
    const RowRange range = RangeOf(store.Entries[r], size);
    if (at >= range.start && at < range.end)
      writer = r;
  }
  return writer;
}

// The whole file, read in one go into `bytes` (the images reach megabytes, and the buffers
// are reused so that checking many saves does not map fresh memory for each).
void ReadAll(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // If the size cannot be read the buffer starts empty; resizing to gcount afterwards trims it to
  // what was read, so a missing file yields zero bytes.
  bytes.resize(ec ? 0 : static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
}

std::string Hex(std::size_t value)
{
  std::ostringstream out;
  // Lowercase digits without padding: 0x18E prints as 0x18e.
  out << "0x" << std::hex << value;
  return out.str();
}

std::optional<std::uint64_t> TableOffsetOf(const GameInfo& game)
{
  std::uint64_t offset = 0;
  const char* begin = game.TableOffset.data();
  const char* end = begin + game.TableOffset.size();
  // The whole string must be hex digits with no prefix or trailing text: "2782" gives 0x2782,
  // "2782h" gives nothing.
  const auto [stop, error] = std::from_chars(begin, end, offset, 16);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return offset;
}

std::optional<std::uint8_t> LinesOfLengthCode(std::uint8_t code)
{
  // (code + 1) / 8 maps 7, 15, 23, 31 to 1 to 4, e.g. 23 gives 3.
  if (code == 7 || code == 15 || code == 23 || code == 31)
    return static_cast<std::uint8_t>((code + 1) / 8);
  return std::nullopt;
}

// The words a save of `store` into an image of `size` bytes must leave, by offset: the later
// row's where rows overlap.
std::map<std::size_t, ColorWord> ExpectedWords(const PaletteStore& store, std::size_t size)
{
  std::map<std::size_t, ColorWord> words;
  for (std::size_t r = 1; r <= RowCount(store); ++r) {
    const PaletteEntry& entry = store.Entries[r];
    if (entry.Address < 0)
      continue;
    for (std::size_t line = 1; line <= std::min<std::size_t>(entry.LineCount, MAX_LINE); ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        const ColorWord word = EncodeColorWord(store.Slots[entry.Slot][line][color]);
        // A cell whose encoding matches the baseline's needs no write, even if its value changed
        // without changing the encoded word.
        if (word == EncodeColorWord(store.Baseline[entry.Slot][line][color]))
          continue;
        const std::size_t at =
            static_cast<std::size_t>(entry.Address) + LINE_BYTES * (line - 1) + 2 * color;
        // Words running past the image end are dropped; one map entry per offset means a later row
        // sharing an address replaces the earlier row's word.
        if (at + 2 <= size)
          words[at] = word;
      }
    }
  }
  return words;
}

} // namespace

std::uint16_t ChecksumOf(std::span<const std::uint8_t> image)
{
  return Recount(image);
}

bool ChecksumValid(std::span<const std::uint8_t> image)
{
  // An image too short for the whole header never counts as having a valid checksum.
  return image.size() >= HEADER_END && StoredChecksum(image) == Recount(image);
}

std::vector<std::uint8_t> ExpectedSave(const PaletteStore& store,
                                       std::span<const std::uint8_t> before)
{
  std::vector<std::uint8_t> expected(before.begin(), before.end());
  for (const auto& [at, word] : ExpectedWords(store, expected.size())) {
    expected[at] = word.First;
    expected[at + 1] = word.Second;
  }
  // If the loaded checksum was invalid or the header is cut off, the checksum word is expected
  // unchanged.
  if (store.Loaded.ChecksumValid && expected.size() >= HEADER_END) {
    // The sum is taken over the image as saved, with the ROM end address the header holds:
    // that is what the console recounts on boot.
    const std::uint16_t sum = Recount(expected);
    expected[CHECKSUM_AT] = static_cast<std::uint8_t>(sum >> 8);
    expected[CHECKSUM_AT + 1] = static_cast<std::uint8_t>(sum);
  }
  return expected;
}

std::optional<std::string> CheckSavedImage(const PaletteStore& store,
                                           std::span<const std::uint8_t> before,
                                           std::span<const std::uint8_t> after)
{
  // Length is checked first because the byte comparison below assumes equal lengths.
  if (after.size() != before.size())
    return "file length changed from " + std::to_string(before.size()) + " to " +
           std::to_string(after.size());
  const std::vector<std::uint8_t> expected = ExpectedSave(store, before);
  // Only the first differing byte is reported, with its old, expected and saved values.
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), after.begin());
  if (mismatch.first == expected.end())
    return std::nullopt;
  const auto at = static_cast<std::size_t>(mismatch.first - expected.begin());
  const std::size_t writer = LastWriter(store, before.size(), at);
  std::string where =
      writer == 0 ? "outside every palette range" : "in the range of row " + std::to_string(writer);
  // A difference in the checksum word is named so only when the save was expected to rewrite it.
  if (store.Loaded.ChecksumValid && (at == CHECKSUM_AT || at == CHECKSUM_AT + 1))
    where = "in the checksum word";
  return "byte " + Hex(at) + " " + where + ": was " + Hex(before[at]) + ", expected " +
         Hex(expected[at]) + ", saved " + Hex(after[at]);
}

namespace {

// One call through the recording writer: where it wrote and how many bytes.
struct RecordedWrite
{
  std::uint64_t offset;
  std::size_t length;
};

std::optional<std::string> CellsFollowTheSave(const PaletteStore& edited, const PaletteStore& saved)
{
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    for (std::size_t line = 1; line < LINE_ROWS; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        if (saved.Slots[slot][line][color] != edited.Slots[slot][line][color] &&
            saved.Slots[slot][line][color] != saved.Baseline[slot][line][color])
          return "the save changed slot " + std::to_string(slot) + " line " + std::to_string(line) +
                 " color " + std::to_string(color) + " to a color it did not write";
      }
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> SaveAndCheck(PaletteStore& store)
{
  // Each thread gets its own buffers, so checks on parallel threads do not share them.
  static thread_local std::vector<std::uint8_t> before;
  static thread_local std::vector<std::uint8_t> after;
  static thread_local std::vector<std::uint8_t> again;
  ReadAll(PathFromUtf8(store.RomPath), before);
  const PaletteStore edited = store; // the save moves the baseline on
  const SaveResult first = SaveRom(store);
  if (!first.ok)
    return "the save failed: " + first.error;
  ReadAll(PathFromUtf8(store.RomPath), after);
  if (auto fault = CheckSavedImage(edited, before, after))
    return fault;
  // The first save has moved the baseline on, so a second save has nothing to change and the file
  // must stay byte-identical.
  const SaveResult second = SaveRom(store);
  if (!second.ok)
    return "the second save failed: " + second.error;
  ReadAll(PathFromUtf8(store.RomPath), again);
  if (again != after)
    return "the second save changed the file";
  return CellsFollowTheSave(edited, store);
}

std::optional<std::string> SaveAndCheckWrites(PaletteStore& store,
                                              std::span<const std::uint8_t> before)
{
  const PaletteStore edited = store;
  const std::map<std::size_t, ColorWord> expected = ExpectedWords(edited, before.size());
  std::vector<RecordedWrite> writes;
  // Logs every offset and length before passing the bytes on to the real write.
  const ImageWriter recording = [&](RomFile& image, std::uint64_t offset,
                                    std::span<const std::uint8_t> bytes, std::string* error) {
    writes.push_back({offset, bytes.size()});
    return image.WriteAt(offset, bytes, error);
  };
  const SaveResult first = SaveRom(store, recording);
  if (!first.ok)
    return "the save failed: " + first.error;

  const bool keep_checksum = edited.Loaded.ChecksumValid && before.size() >= HEADER_END;
  for (const RecordedWrite& write : writes) {
    for (std::uint64_t at = write.offset; at < write.offset + write.length; ++at) {
      // A byte belongs to a changed word if its even-aligned pair start is an expected offset,
      // e.g. 0x2209 belongs to the word at 0x2208.
      const bool in_word = expected.contains(static_cast<std::size_t>(at & ~std::uint64_t{1}));
      const bool in_checksum = keep_checksum && (at == CHECKSUM_AT || at == CHECKSUM_AT + 1);
      if (!in_word && !in_checksum)
        return "the save wrote byte " + Hex(static_cast<std::size_t>(at)) +
               ", which holds no changed color";
    }
  }

  const std::optional<RomFile> file =
      RomFile::Open(PathFromUtf8(store.RomPath), RomFile::Mode::Read);
  if (!file || file->Size() != before.size())
    return std::string("the file's length changed");
  // The expected checksum is built incrementally from the image's sum before the save: each
  // changed word inside the summed range adds its new value and subtracts its old one, so 0x0E00
  // becoming 0x0EEE adds 0xEE, modulo 65536.
  std::uint16_t sum = keep_checksum ? Recount(before) : 0;
  const std::uint64_t sum_end =
      keep_checksum ? std::min<std::uint64_t>(std::uint64_t{BigEndian32(before, ROM_END_AT)} + 1,
                                              before.size())
                    : 0;
  for (const auto& [at, word] : expected) {
    const auto now = file->BytesAt(at, 2);
    if (!now || (*now)[0] != word.First || (*now)[1] != word.Second)
      return "the word at " + Hex(at) + " does not hold its edited color";
    // Words outside [0x200, end) do not enter the checksum, so they leave sum alone.
    if (at >= SUM_START && at + 1 < sum_end)
      sum = static_cast<std::uint16_t>(sum + (word.First << 8 | word.Second) -
                                       (before[at] << 8 | before[at + 1]));
  }
  if (keep_checksum) {
    const auto stored = file->BytesAt(CHECKSUM_AT, 2);
    if (!stored || static_cast<std::uint16_t>((*stored)[0] << 8 | (*stored)[1]) != sum)
      return "the checksum word is not the sum of the saved image";
  }

  writes.clear();
  const SaveResult second = SaveRom(store, recording);
  if (!second.ok)
    return "the second save failed: " + second.error;
  // Counting write calls, not comparing files, also catches a second save that rewrites bytes with
  // identical values.
  if (!writes.empty())
    return "the second save wrote " + std::to_string(writes.size()) + " times";
  return CellsFollowTheSave(edited, store);
}

std::optional<std::string> CheckLoadedStore(const PaletteStore& store,
                                            std::span<const std::uint8_t> image)
{
  const GameInfo* game = CurrentGame(store);
  // GameType 0 counts as no game even when CurrentGame returns one.
  if (game == nullptr || store.GameType == 0)
    return "no game identified";
  const std::size_t count = RowCount(store);
  std::optional<std::uint64_t> table = TableOffsetOf(*game);
  if (!table)
    return "unreadable table offset " + game->TableOffset;
  // Sonic 2's releases 00, 01 and 02 keep the table at 0x2776, 0x2782 and 0x2778.
  if (store.GameType == 3 && image.size() >= 0x18E && image[0x18C] == '0') {
    if (image[0x18D] == '0')
      table = 0x2776;
    else if (image[0x18D] == '2')
      table = 0x2778;
  }
  // A fresh load must select row 1.
  if (store.SelectedEntry != 1)
    return "SelectedEntry is " + std::to_string(store.SelectedEntry);
  // The store's checksum flag must agree with a recount of the image.
  if (store.Loaded.ChecksumValid != ChecksumValid(image))
    return std::string("the checksum was taken as ") +
           (store.Loaded.ChecksumValid ? "valid" : "invalid");
  // One past the table's last byte, e.g. 0x2168 + 8 × 20 = 0x2208 for 20 rows.
  const std::uint64_t table_end = *table + TABLE_ROW_BYTES * count;

  // Rows as the pointer table gives them; a row whose lines would lie in the header, over
  // the table itself or at an odd address is no palette.
  for (std::size_t k = 1; k <= count; ++k) {
    const PaletteEntry& entry = store.Entries[k];
    const std::string row = "row " + std::to_string(k) + ": ";
    const std::uint64_t at = *table + TABLE_ROW_BYTES * (k - 1);
    std::uint32_t address = 0;
    std::uint8_t lines = 0;
    // A row is read only if all 8 bytes lie in the image and the address's top byte is below 0x80;
    // otherwise it counts as address 0 with no lines.
    if (at + TABLE_ROW_BYTES <= image.size() && image[static_cast<std::size_t>(at)] < 0x80) {
      const auto offset = static_cast<std::size_t>(at);
      address = BigEndian32(image, offset);
      lines = LinesOfLengthCode(image[offset + 7]).value_or(0);
      const std::uint64_t end = std::uint64_t{address} + LINE_BYTES * lines;
      // Example: with the table at 0x2168 ending at 0x2208, a 1-line row at 0x2200 ends at 0x2220,
      // overlapping the table, so it is dropped.
      if (lines > 0 &&
          (address % 2 != 0 || address < SUM_START || (end > *table && address < table_end))) {
        address = 0;
        lines = 0;
      }
    }
    // When the table yields neither lines nor an address, the loader's Address must be 0 too;
    // otherwise Address is compared only for rows that have lines.
    if (lines == 0 && entry.LineCount == 0 && address == 0 && entry.Address != 0)
      return row + "unreadable, yet Address " + Hex(static_cast<std::size_t>(entry.Address));
    if (lines > 0 && entry.Address != static_cast<std::int32_t>(address))
      return row + "Address " + Hex(static_cast<std::size_t>(entry.Address)) + ", expected " +
             Hex(address);
    if (entry.LineCount != lines)
      return row + "LineCount " + std::to_string(entry.LineCount) + ", expected " +
             std::to_string(lines);
  }

  // Sharing: the slot of the last row with the same Address; that slot holds as many lines
  // as the longest row of the group.
  std::vector<std::size_t> slot_lines(SLOT_COUNT, 0);
  for (std::size_t k = 1; k <= count; ++k) {
    // Scans forward for the last row with the same Address, so rows 5, 6, 8 and 14 sharing one
    // address must each have Slot 14.
    std::size_t last = k;
    for (std::size_t j = k + 1; j <= count; ++j) {
      if (store.Entries[j].Address == store.Entries[k].Address)
        last = j;
    }
    if (store.Entries[k].Slot != last)
      return "row " + std::to_string(k) + ": Slot " + std::to_string(store.Entries[k].Slot) +
             ", expected " + std::to_string(last);
    // A shared slot holds as many lines as the longest row pointing at it.
    slot_lines[last] = std::max<std::size_t>(slot_lines[last], store.Entries[k].LineCount);
  }

  // Colors: every word of a row's lines that lies wholly inside the image is decoded into the
  // row's slot. Words past the end repeat earlier bytes and are not checked here.
  for (std::size_t k = 1; k <= count; ++k) {
    const PaletteEntry& entry = store.Entries[k];
    for (std::size_t line = 1; line <= entry.LineCount && line <= MAX_LINE; ++line) {
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color) {
        const std::uint64_t at =
            static_cast<std::uint64_t>(entry.Address) + LINE_BYTES * (line - 1) + 2 * color;
        // Words that would run past the image are skipped.
        if (at + 2 > image.size())
          continue;
        const auto offset = static_cast<std::size_t>(at);
        if (store.Slots[entry.Slot][line][color] !=
            DecodeColorWord(image[offset], image[offset + 1]))
          return "row " + std::to_string(k) + " line " + std::to_string(line) + " color " +
                 std::to_string(color) + ": not the word at " + Hex(offset);
      }
    }
  }

  // Cells that no load writes stay at level 0.
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    // Slot 0 and slots above the row count belong to no row, so all their cells must be clear.
    const bool unused = slot == 0 || slot > count;
    for (std::size_t line = 0; line < LINE_ROWS; ++line) {
      const bool cleared =
          unused || line == 0 || (store.Entries[slot].Slot == slot && line > slot_lines[slot]);
      if (!cleared)
        continue;
      for (const PaletteColor& cell : store.Slots[slot][line]) {
        if (cell != PaletteColor{})
          return "slot " + std::to_string(slot) + " line " + std::to_string(line) +
                 " is not at level 0";
      }
    }
  }
  return std::nullopt;
}
