#pragma once

// A zone drawn in its palettes, straight from the image: the acts a palette entry paints,
// the act's level art turned into an indexed picture, and the cheap steps that color it from
// the store's current cells and count which cells it uses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/color_codec.h"
#include "model/palette_store.h"

// Where one screen line's 16 colors come from: row `Line` (1-4) of palette entry `Entry`.
// Entry 0: the act has no palette for that screen line (its pixels show the marker color).
struct LineSource
{
  std::uint8_t Entry = 0;
  std::uint8_t Line = 0;

  friend bool operator==(const LineSource&, const LineSource&) = default;
};

// One act that a palette entry paints, as the game's level tables name it.
struct LevelAct
{
  std::string Name;       // "Green Hill Zone act 1"
  std::uint8_t Entry = 0; // the palette entry the act was asked for (named in errors)
  std::uint8_t Zone = 0;  // the game's zone id
  std::uint8_t Act = 0;   // 0-based
  std::uint16_t Slot = 0; // the row of the game's level tables this act is drawn from
  // Screen lines 1-4: line 1 from the character entry, lines 2-4 from the zone entry.
  std::array<LineSource, 4> Lines{};
  // The start position is Knuckles' (S&K keeps a table of its own for him), not Sonic's.
  bool Knuckles = false;
};

// The acts that palette entry `entry` of the loaded game paints, in the game's order. A zone
// entry gives its acts; a character entry gives the first zone with line 1 taken from it.
// Empty, with a sentence in `why_not`, for an entry that is no level palette or a zone this
// image cannot draw ("This zone's art is in the Sonic 3 half of a lock-on image.").
std::vector<LevelAct> ActsOfEntry(const PaletteStore& store, std::uint8_t entry,
                                  std::string* why_not);

// Pixel value of a plane or view: (screen line - 1) * 16 + color for colors 1-15, or this.
inline constexpr std::uint8_t PIXEL_TRANSPARENT = 64;
// Set on a plane's pixel whose tile has the priority bit.
inline constexpr std::uint8_t PIXEL_HIGH_PRIORITY = 0x80;

// The whole act as indexed pixels, row-major, one byte each: the foreground and the background
// plane as stored (no scrolling), each pixel a value as above, with PIXEL_HIGH_PRIORITY or'ed
// in for high-priority tiles.
struct ActPicture
{
  std::uint32_t Width = 0;  // pixels
  std::uint32_t Height = 0; // pixels
  // Top-left corner of the 320x224 view the player sees first, from the start position.
  std::uint32_t StartX = 0;
  std::uint32_t StartY = 0;
  std::vector<std::uint8_t> Foreground;
  std::vector<std::uint8_t> Background;
};

struct ActResult
{
  ActPicture Picture;
  std::string Error; // empty on success; otherwise a sentence naming the entry and the reason
};

// Decodes act `act` from the image bytes: art, blocks, chunks and layouts, then draws both
// planes. Never reads outside the image; a stream that fails gives an error, never a crash.
ActResult DrawAct(std::span<const std::uint8_t> image, const PaletteStore& store,
                  const LevelAct& act);

// Draws acts of one image, keeping what it decoded for the next act: acts that share art,
// blocks or chunks decode them once. `image` must outlive the object.
class LevelImage
{
public:
  LevelImage(std::span<const std::uint8_t> image, const PaletteStore& store);
  ~LevelImage();
  LevelImage(const LevelImage&) = delete;
  LevelImage& operator=(const LevelImage&) = delete;

  ActResult Draw(const LevelAct& act);
  // The same, drawing into the planes of an earlier picture that is no longer needed: where
  // fresh memory is slow to hand out, reusing it is most of the drawing's time.
  ActResult Draw(const LevelAct& act, ActPicture recycled);
  // How many distinct streams were decoded so far.
  std::size_t DecodedStreams() const;

private:
  struct Cache;
  std::span<const std::uint8_t> m_image;
  const PaletteStore& m_store;
  std::unique_ptr<Cache> m_cache;
};

// Where cell `cell` (0-63) of a view of the act takes its color from: the entry and its row,
// or Entry 0 when that screen line has no source.
inline LineSource CellSource(const LevelAct& act, std::uint8_t cell)
{
  return cell < 64 ? act.Lines[cell / 16] : LineSource{};
}

enum class PlaneView
{
  Foreground,
  Background,
  Both
};

inline constexpr std::uint32_t START_VIEW_WIDTH = 320;
inline constexpr std::uint32_t START_VIEW_HEIGHT = 224;

// One view of the picture, row-major, one byte a pixel: a cell 0-63 or PIXEL_TRANSPARENT
// (the backdrop shows there). Both planes compose in the console's order: background low,
// foreground low, background high, foreground high.
std::vector<std::uint8_t> ComposeView(const ActPicture& picture, PlaneView view);

// Display colors for the 64 cells and the backdrop (index PIXEL_TRANSPARENT: line 3 color 0),
// as 0xAARRGGBB with alpha 0xFF (QImage's ARGB32 and RGB32 order), from the store's current
// cells through the window's own rule (32 x level). A line with no source is magenta.
using ViewColors = std::array<std::uint32_t, PIXEL_TRANSPARENT + 1>;
ViewColors ColorsOfAct(const PaletteStore& store, const LevelAct& act);

// Colors the rectangle (x, y, width, height) of an indexed view `view_width` pixels wide into
// `out`, `out_stride` pixels a row. The cheap step redone on every edit.
void Recolor(std::span<const std::uint8_t> view, std::uint32_t view_width, std::uint32_t x,
             std::uint32_t y, std::uint32_t width, std::uint32_t height, const ViewColors& colors,
             std::uint32_t* out, std::size_t out_stride);

// How many pixels of the act show each cell (0-63), per plane. A pixel counts where its plane
// is drawn, whether or not the other plane covers it.
struct CellUsage
{
  std::array<std::uint64_t, 64> Foreground{};
  std::array<std::uint64_t, 64> Background{};
};
CellUsage CountUsage(const ActPicture& picture);
