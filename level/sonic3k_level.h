#pragma once

// What the loaders of Sonic 3, Sonic & Knuckles and the lock-on image share between their files
// (level/sonic3k_level.cpp, sonic3k_setup.cpp, sonic3k_screens.cpp) and nothing else: the
// image's tables, the level layout as the game keeps it in memory, and the start of an act as
// the game's set-up code leaves it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "level/level_reader.h"

namespace sonic3k {

// The three kinds of image the family draws.
enum class Cartridge
{
  Sonic3,        // game 5
  SonicKnuckles, // game 6, 2 MiB: Sonic & Knuckles alone
  LockOn         // game 6, 4 MiB: Sonic & Knuckles with Sonic 3 locked on
};

Cartridge CartridgeOf(const Reader& in, std::uint8_t game);

// Where a Sonic 3 address lies in this image: as it is in Sonic 3, 200000 higher in the lock-on
// image.
std::uint64_t Sonic3Address(Cartridge cartridge, std::uint64_t address);

// The views' own variants of an act (EntryView::Variant).
enum Variant : std::uint8_t
{
  START = 0,        // the act's start for the view's character
  TAILS_ALONE = 1,  // Tails playing alone (Player_mode 2)
  BATTLESHIP = 2,   // Angel Island 2 from camera X 3C00: the battleship's art and palette
  BOSS_ARENA = 3,   // Angel Island 2's end boss arena, camera (4880, 15A)
  ENDING_LATER = 4, // the ending act with its later palette in lines 2-4
};

// The family's screens (EntryView::Slot of a view of Kind Screen).
enum Screen : std::uint16_t
{
  SCREEN_LEVEL_SELECT = 1,
  SCREEN_AIZ_BOSS = 2, // Angel Island's end boss, as a sheet of tiles
  SCREEN_LRZ_BOSS = 3, // Lava Reef's boss
  SCREEN_DEZ_BOSS = 4, // the Death Egg's final boss
};

// The level layout in the game's memory: RAM 0000-7FFF holds the chunks, 8000-8FFF the layout
// file (header words, 32 pairs of row pointers, the rows). Row pointers are RAM addresses; a
// column past a row's end reads on into whatever follows it, as the game does.
class LayoutRam
{
public:
  LayoutRam(std::vector<std::uint8_t> layout, const std::vector<std::uint8_t>& chunks);

  std::uint16_t Word(std::uint16_t address) const;
  std::uint8_t Byte(std::uint16_t address) const;
  void SetWord(std::uint16_t address, std::uint16_t value);
  void SetByte(std::uint16_t address, std::uint8_t value);

  std::uint32_t Columns(bool background) const { return Word(background ? 0x8002 : 0x8000); }
  std::uint32_t Rows(bool background) const { return Word(background ? 0x8006 : 0x8004); }
  std::uint16_t RowPointer(std::uint32_t row, bool background) const
  {
    return Word(static_cast<std::uint16_t>(0x8008 + (row % 32) * 4 + (background ? 2 : 0)));
  }
  void SetRowPointer(std::uint32_t row, bool background, std::uint16_t pointer)
  {
    SetWord(static_cast<std::uint16_t>(0x8008 + (row % 32) * 4 + (background ? 2 : 0)), pointer);
  }
  // The chunk at layout column `column` (which may lie before or past the row) of `row`; -1
  // where the row has no pointer (rows past the layout's).
  std::int16_t Chunk(std::int32_t column, std::uint32_t row, bool background) const;
  // The grid of `rows` rows (the row index wraps at 32) and `columns` columns from column
  // `first`, as the game reads them.
  ChunkGrid Grid(bool background, std::int32_t first, std::uint32_t columns,
                 std::uint32_t rows) const;

private:
  std::vector<std::uint8_t> m_layout; // 1000h bytes
  const std::vector<std::uint8_t>& m_chunks;
};

// How the game fills the background plane at the start.
enum class BackgroundFill
{
  Strip,  // the 512 pixels of the layout from StripX, repeated across
  Follow, // the layout from the background's camera on
};

// One range of background rows drawn from its own X.
struct BackgroundRun
{
  std::int32_t Top = 0; // background layout row (pixels)
  std::int32_t X = 0;
};

// An act's first frame as its set-up code leaves it.
struct ActStart
{
  std::int32_t CameraX = 0;
  std::int32_t CameraY = 0;
  bool CameraSet = false; // placed by the act's own code, outside the limits' reach
  std::optional<std::int32_t> ForegroundX; // plane A's scroll where it is not the camera's
  std::optional<std::int32_t> ForegroundY;
  std::uint32_t LayoutRows = 32;       // rows the layout's row index reaches before it wraps
  bool ForegroundWraps = false;        // the camera wraps down the level
  bool NoForeground = false;           // plane A is drawn by code, from no layout
  std::uint32_t ForegroundColumns = 0; // 0: the layout's own width
  std::int32_t BackgroundX = 0;
  std::int32_t BackgroundY = 0;
  BackgroundFill Fill = BackgroundFill::Strip;
  std::int32_t StripX = 0;
  std::uint32_t StripWidth = 512; // pixels of the plane (competition planes are 1024 wide)
  std::vector<BackgroundRun> Runs;
  std::optional<std::int32_t> WaterHeight;
  std::vector<CellPatch> Patches;
  std::vector<CellPatch> UnderwaterPatches;
  std::optional<std::int32_t> MaxX; // limits the set-up code changes
  std::optional<std::int32_t> MaxY;
};

struct ActContext
{
  Cartridge cartridge;
  const EntryView& view;
  std::int32_t start_x, start_y; // after the start's own overrides
  std::int32_t max_x, max_y;     // LevelSizes; -1 where the level wraps
};

// The act's start: the camera, the planes' places, the water line, the palette's patches, and
// the layout as the set-up code changes it in memory.
ActStart SetUpAct(const Reader& in, const ActContext& context, LayoutRam& ram);

// The start position the game uses for an act (its tables and the overrides before the camera
// is placed): player X and Y.
void StartOverrides(Cartridge cartridge, const EntryView& view, std::int32_t& x, std::int32_t& y);

// `count` Mega Drive color words from `address` as patches of cells `first_cell` on.
std::vector<CellPatch> ColorsAt(const Reader& in, std::uint64_t address, std::uint8_t first_cell,
                                std::uint8_t count);

} // namespace sonic3k
