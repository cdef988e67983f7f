#pragma once

// Finding an act's level data through the game's own tables: which games share which table
// formats, and the data an act's drawing is built from, decoded.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "level/decompress.h"
#include "level/level_picture.h"
#include "model/palette_store.h"

// The four families of level formats among the six games.
enum class LevelFamily
{
  None,
  Sonic1,          // games 1 and 2: Nemesis art through load cues, Enigma blocks, 256x256 chunks
  Sonic2,          // game 3: Kosinski everything, 128x128 chunks
  Sonic2Prototype, // game 4: Nemesis art, uncompressed blocks and Sonic 1 style layouts
  Sonic3K          // games 5 and 6: primary and secondary sets in Kosinski Moduled and Kosinski
};

LevelFamily FamilyOfGame(std::uint8_t game);

inline constexpr std::uint8_t SONIC3_GAME = 5;
inline constexpr std::uint8_t SK_GAME = 6;
// Sonic & Knuckles' own cartridge; in the lock-on image Sonic 3's follows it.
inline constexpr std::uint64_t LOCK_ON_HALF = 0x200000;
inline constexpr std::string_view SONIC3_HALF_SENTENCE =
    "This zone's art is in the Sonic 3 half of a lock-on image.";
// The load block AIZ1 uses after its intro (zone D act 0's).
inline constexpr std::uint16_t AIZ1_MAIN_SLOT = 26;

// A plane's layout as a grid of chunk numbers; -1 is no chunk (nothing drawn there).
struct ChunkGrid
{
  std::uint32_t Columns = 0;
  std::uint32_t Rows = 0;
  std::vector<std::int16_t> Cells; // row-major

  std::int16_t At(std::uint32_t column, std::uint32_t row) const
  {
    return column < Columns && row < Rows ? Cells[std::size_t{row} * Columns + column] : -1;
  }
};

// Everything the drawing of one act is built from.
struct LevelData
{
  std::vector<std::uint8_t> Vram;   // 64 KiB of video memory with the level's 8x8 tiles
  std::vector<std::uint8_t> Blocks; // 16x16 blocks, four big-endian name-table words each
  std::vector<std::uint8_t> Chunks; // chunk words, big-endian
  std::uint32_t ChunkSize = 128;    // pixels a side: 256 in Sonic 1, 128 in the others
  ChunkGrid Foreground;
  ChunkGrid Background;
  // Camera limits: the largest camera position, or -1 where the level wraps or sets none.
  std::int32_t MaxX = -1;
  std::int32_t MaxY = -1;
  std::int32_t StartX = 0; // the player's start position
  std::int32_t StartY = 0;
  bool ClampStartX = true; // S3K competition zones keep the camera X unlimited at the start
  // The camera on the first frame, where the game's own code places it otherwise than 160
  // left of the start and 96 above it within the limits.
  std::optional<std::int32_t> CameraX;
  std::optional<std::int32_t> CameraY;
  // The background's camera on the first frame, where the zone places it otherwise than at
  // the foreground's; the background layout repeats along an axis that wraps.
  std::optional<std::int32_t> BackgroundX;
  std::optional<std::int32_t> BackgroundY;
  bool BackgroundWrapX = false;
  bool BackgroundWrapY = false;
  // The water line's level row at the start, for an act with water.
  std::optional<std::int32_t> WaterHeight;
  // Where plane A stands where the game scrolls it otherwise than with the camera (a fixed
  // picture, planes an act swaps): the foreground layout's position shown at the camera.
  std::optional<std::int32_t> ForegroundX;
  std::optional<std::int32_t> ForegroundY;
  // The foreground layout repeats down (an act whose camera wraps from bottom to top).
  bool ForegroundWrapY = false;
  // Ranges of the background's rows that the game draws from their own X: from row Top down
  // to the next range, the background's camera X is OffsetX there. By Top.
  std::vector<PlaneRun> BackgroundRuns;
  // Colors the act's code writes over the palette at the start, above the water line and
  // below it.
  std::vector<CellPatch> Patches;
  std::vector<CellPatch> UnderwaterPatches;
};

// Streams already decoded while drawing acts of one image, by format and offset: acts that
// share data decode it once.
class DecodeCache
{
public:
  enum class Format
  {
    Nemesis,
    Kosinski,
    KosinskiModuled,
    Enigma
  };
  const Decoded& Get(std::span<const std::uint8_t> image, Format format, std::uint64_t offset,
                     std::size_t cap);
  std::size_t Size() const { return m_streams.size(); }

private:
  std::map<std::pair<int, std::uint64_t>, Decoded> m_streams;
};

// What palette entry `entry` of Sonic 3 or Sonic & Knuckles paints (ViewsOfEntry for that
// family, level/sonic3k_views.cpp).
std::vector<EntryView> Sonic3KViewsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                           std::string* why_not);

// Finds and decodes the act's data. Returns an empty string, or the reason it cannot
// (a sentence fragment that the caller prefixes with the entry and act).
std::string LoadLevelData(std::span<const std::uint8_t> image, const PaletteStore& store,
                          const EntryView& act, DecodeCache& cache, LevelData& data);

// Builds a screen of the game's own into `parts`: its planes and video memory as the game
// builds them, at the screen's size (the caller adds the view's color bands). Returns an empty
// string, or the reason it cannot (a sentence fragment, as for LoadLevelData).
std::string LoadScreen(std::span<const std::uint8_t> image, const PaletteStore& store,
                       const EntryView& view, DecodeCache& cache, SceneParts& parts);

// The whole act's size in pixels: the level's limits (max X + 320, max Y + 224) or the
// foreground layout's extent, whichever is smaller, and never smaller than the start view.
std::uint32_t ActWidth(const LevelData& data);
std::uint32_t ActHeight(const LevelData& data);
