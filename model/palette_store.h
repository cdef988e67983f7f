#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/color_codec.h"

inline constexpr std::size_t GAME_ROWS = 7;    // row 0 stands for "no game"
inline constexpr std::size_t ENTRY_ROWS = 101; // row 0 is never loaded
inline constexpr std::size_t SLOT_COUNT = 101;
inline constexpr std::size_t LINE_ROWS = 5; // line 0 of a slot holds no color
inline constexpr std::size_t COLORS_PER_LINE = 16;
inline constexpr std::size_t ADDRESS_BYTE_ROWS = 5;
inline constexpr std::uint8_t MAX_LINE = 4;

// One row of the game table.
struct GameInfo
{
  std::string LabelFile; // file name of the game's label file, beside the executable
  std::uint8_t EntryCount = 0;
  std::string TableOffset; // file offset of the palette pointer table, hexadecimal digits
};

// One palette of the loaded game.
struct PaletteEntry
{
  std::int32_t Address = 0; // file offset of the first color word
  std::uint8_t LineCount = 0;
  std::string Name;
  std::string LineLabel1;
  std::string LineLabel2;
  std::string LineLabel3;
  std::string LineLabel4;
  std::uint8_t Slot = 0; // the slot of Slots that holds this entry's colors
};

// Cells of one slot, [line 0..4][color 0..15].
using SlotColors = std::array<std::array<PaletteColor, COLORS_PER_LINE>, LINE_ROWS>;

// What identifies the image that was loaded, kept so that a save can tell whether the file is
// still that image: another program (a build from a disassembly, say) may have replaced it
// with one of the same length whose palettes lie elsewhere.
struct LoadedImage
{
  std::optional<std::uint64_t> Size; // nothing when it could not be read
  std::vector<std::uint8_t> Name;    // the name field at 0x120, as far as the image holds it
  std::vector<std::uint8_t> Serial;  // the serial field with its release digits, 0x180-0x18D
  std::uint64_t TableOffset = 0;     // where the pointer table was read
  std::vector<std::uint8_t> Table;   // the pointer table's bytes, as far as they were read
  // Whether the header checksum was valid when the image was loaded. Sonic 1 and Sonic 2
  // stop on a red screen when it is wrong, so a checksum that was valid is kept valid by
  // every save of this image; one that was not (a prototype, a hack with the check patched
  // out) is left alone.
  bool ChecksumValid = false;
};

// The whole state of the editor; one instance lives for the whole run. Every table has a
// fixed size and starts at its value at start.
struct PaletteStore
{
  std::string RomPath;
  std::string PreviousRomPath;
  std::uint8_t GameType = 0;
  std::array<GameInfo, GAME_ROWS> Games{};
  LevelTable Levels{};
  PaletteColor CurrentColor{};
  std::uint8_t SelectedEntry = 0;
  std::array<PaletteEntry, ENTRY_ROWS> Entries{};
  std::array<SlotColors, SLOT_COUNT> Slots{};
  // Scratch for assembling pointer-table addresses; only loading uses it.
  std::array<std::int32_t, ADDRESS_BYTE_ROWS> AddressBytes{};
  // The colors as they were loaded, or as the last save wrote them, cell for cell beside
  // Slots. A save writes only the words whose cell differs from it, so that every other word
  // keeps its exact bytes, bits that carry no color included.
  std::array<SlotColors, SLOT_COUNT> Baseline{};
  // The image the palettes were read from; saving refuses a file that is no longer it.
  LoadedImage Loaded;
};

// Fills rows 1 to 6 of the game table and the level table.
void InitTables(PaletteStore& store);

// The game row of GameType, or nullptr when GameType names no row.
const GameInfo* CurrentGame(const PaletteStore& store);

// The entry row SelectedEntry, or nullptr when it names no row.
const PaletteEntry* SelectedEntryRow(const PaletteStore& store);

// The Slot of the selected entry, or 0 when SelectedEntry names no row.
std::uint8_t SelectedSlot(const PaletteStore& store);

// The cell Slots[SelectedSlot][line][color], looked up afresh on every call, or nullptr when
// the selection, the line or the color names no cell: the caller then skips its step.
PaletteColor* SelectedCell(PaletteStore& store, int line, int color);
const PaletteColor* SelectedCell(const PaletteStore& store, int line, int color);

// The cell Slots[slot][line][color], or nullptr when any index is outside its table.
PaletteColor* SlotCell(PaletteStore& store, std::size_t slot, std::size_t line, std::size_t color);
const PaletteColor* SlotCell(const PaletteStore& store, std::size_t slot, std::size_t line,
                             std::size_t color);
