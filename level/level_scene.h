#pragma once

// A picture made of two planes of 8x8 tiles and a list of sprites, drawn on demand a rectangle
// at a time: what the level preview and `qvpal render` show. Its pixels are indices (a screen
// line's color, or transparent), so a change of colors is a table look-up of what is seen, and
// drawing costs what is seen, never the whole act. Colors come in bands of rows, each with its
// own four palette lines (water splits a picture into the rows above its line and below).
//
// A scene keeps what it built for reuse (the pictures of tiles and blocks, usage counts): its
// queries are const but not safe to call from two threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Pixel value of a plane or view: (screen line - 1) * 16 + color for colors 1-15, or this.
inline constexpr std::uint8_t PIXEL_TRANSPARENT = 64;
// Set on a plane's or a sprite's pixel whose tile has the priority bit.
inline constexpr std::uint8_t PIXEL_HIGH_PRIORITY = 0x80;

// The view the player sees first, in pixels.
inline constexpr std::uint32_t START_VIEW_WIDTH = 320;
inline constexpr std::uint32_t START_VIEW_HEIGHT = 224;

// Where one screen line's 16 colors come from: row `Line` (1-4) of palette entry `Entry`.
// Entry 0: nothing fills that screen line (its pixels show the marker color).
struct LineSource
{
  std::uint8_t Entry = 0;
  std::uint8_t Line = 0;

  friend bool operator==(const LineSource&, const LineSource&) = default;
};

// Screen lines 1-4.
using ScreenLines = std::array<LineSource, 4>;

// Where cell `cell` (0-63) takes its color from, or Entry 0 for no cell.
inline LineSource CellSource(const ScreenLines& lines, std::uint8_t cell)
{
  return cell < 64 ? lines[cell / 16] : LineSource{};
}

// The cell the backdrop shows where a screen sets no other: line 3 color 0.
inline constexpr std::uint8_t BACKDROP_CELL = 32;

// Colors that the game's code loads into a screen line from data of its own, in no palette
// entry (a title screen's fixed lines, the colors a SEGA screen's wipe leaves): color c of the
// line is Words[c] wherever bit c of Mask is set, whatever the line's LineSource says.
struct CodeColors
{
  std::uint32_t At = 0; // where the image keeps them (the first of them), for naming
  std::uint16_t Mask = 0;
  std::array<std::uint16_t, 16> Words{}; // color words as the console reads them

  friend bool operator==(const CodeColors&, const CodeColors&) = default;
};

// A color that the game's code writes over one cell (0-63) of the screen lines, from no entry
// of the palette table: a Mega Drive color word (0000BBB0GGG0RRR0).
struct CellPatch
{
  std::uint8_t Cell = 0;
  std::uint16_t Color = 0;

  friend bool operator==(const CellPatch&, const CellPatch&) = default;
};

// The rows from `Top` down to the next band's top, colored from `Lines`, with `Patches` and
// `Code` over them; pixels where no layer shows take cell `Backdrop`'s color.
struct ColorBand
{
  std::uint32_t Top = 0;
  ScreenLines Lines{};
  std::vector<CellPatch> Patches{};
  std::array<CodeColors, 4> Code{}; // screen lines 1-4
  // The cell the backdrop shows (the console's background color register): line 3 color 0
  // in the levels, as their start-up code sets it; screens choose their own.
  std::uint8_t Backdrop = BACKDROP_CELL;
};

// The patch over cell `cell`, or nullptr where the cell takes its line's color.
inline const CellPatch* PatchOfCell(const ColorBand& band, std::uint8_t cell)
{
  for (const CellPatch& patch : band.Patches)
    if (patch.Cell == cell)
      return &patch;
  return nullptr;
}

// Display colors for the 64 cells and the backdrop (index PIXEL_TRANSPARENT), as 0xAARRGGBB
// with alpha 0xFF (QImage's ARGB32 and RGB32 order).
using ViewColors = std::array<std::uint32_t, PIXEL_TRANSPARENT + 1>;

// The colors of one band, from its top row down.
struct BandColors
{
  std::uint32_t Top = 0;
  ViewColors Colors{};
  std::uint8_t Backdrop = 32; // the cell whose color the backdrop shows
};

// Colors a `width` x `height` rectangle of indexed pixels (`values`, `values_stride` a row)
// into `out` (`out_stride` pixels a row). `top` is the rectangle's first row in the picture:
// each row takes the colors of the band it lies in (`bands` by Top, the first at 0). The cheap
// step redone on every edit. Nothing is written when `values` is too short for the rectangle.
void Recolor(std::span<const std::uint8_t> values, std::size_t values_stride, std::uint32_t top,
             std::uint32_t width, std::uint32_t height, std::span<const BandColors> bands,
             std::uint32_t* out, std::size_t out_stride);

// Video memory as banks of 2048 tiles of 8x8 color numbers (0-15), two a byte as the console
// keeps them: a tile is read where it is drawn, never unpacked ahead. The planes read bank 0;
// sprites may read further banks (art the game loads later over the first).
class TileSet
{
public:
  static constexpr std::size_t TILE_COUNT = 0x800; // a bank's

  // 32 bytes a tile, a bank every 64 KiB (at least one); tiles past the end of `vram` are
  // color 0.
  explicit TileSet(std::vector<std::uint8_t> vram);

  std::size_t Banks() const { return m_vram.size() / (TILE_COUNT * 32); }
  // The color number of pixel (x, y) (0-7 each) of tile `index` (its low 11 bits) of bank 0.
  std::uint8_t Pixel(std::uint16_t index, unsigned x, unsigned y) const
  {
    return BankPixel(0, index, x, y);
  }
  // The same in bank `bank`; color 0 in a bank past the last.
  std::uint8_t BankPixel(std::uint16_t bank, std::uint16_t index, unsigned x, unsigned y) const
  {
    const std::size_t at = (std::size_t{bank} * TILE_COUNT + (index & 0x7FFu)) * 32 + y * 4 + x / 2;
    if (at >= m_vram.size())
      return 0;
    const std::uint8_t pair = m_vram[at];
    return x % 2 == 0 ? static_cast<std::uint8_t>(pair >> 4) : static_cast<std::uint8_t>(pair & 15);
  }
  // The 4 bytes (8 pixels, two a byte) of row `y` (0-7) of tile `index` (its low 11 bits) of
  // bank `bank`, or nullptr in a bank past the last.
  const std::uint8_t* TileRow(std::uint16_t bank, std::uint16_t index, unsigned y) const
  {
    const std::size_t at = (std::size_t{bank} * TILE_COUNT + (index & 0x7FFu)) * 32 + y * 4;
    return at < m_vram.size() ? m_vram.data() + at : nullptr;
  }
  // How many of a bank-0 tile's pixels have each color number, counted when first asked for.
  const std::array<std::uint8_t, 16>& ColorCounts(std::uint16_t index) const
  {
    return BankColorCounts(0, index);
  }
  // The same for a tile of bank `bank`; all color 0 in a bank past the last.
  const std::array<std::uint8_t, 16>& BankColorCounts(std::uint16_t bank,
                                                      std::uint16_t index) const;
  // The bank-0 tile of a name-table word (tile, flips, line, priority) as 8x8 plane pixels
  // into `out`, `stride` bytes a row.
  void Paint(std::uint16_t word, std::uint8_t* out, std::size_t stride) const;

private:
  std::vector<std::uint8_t> m_vram;
  mutable std::vector<std::array<std::uint8_t, 16>> m_counts;
  mutable std::vector<bool> m_counted;
};

// How many pixels of a picture show each cell (0-63), and at PIXEL_TRANSPARENT how many show
// none. Priority is not told apart.
using ValueCounts = std::array<std::uint32_t, PIXEL_TRANSPARENT + 1>;

// What a plane is made of: a grid of square cells, each showing a picture named by a number.
// A level's planes are grids of chunks (the number is the chunk's); a screen's plane is a name
// table of 8x8 tiles (the number is the name-table word).
class PlaneCells
{
public:
  virtual ~PlaneCells() = default;

  // Pixels a side of a cell.
  virtual std::uint32_t CellSize() const = 0;
  virtual std::uint32_t Columns() const = 0;
  virtual std::uint32_t Rows() const = 0;
  // The picture at cell (column, row) of the grid, or -1 for an empty (transparent) cell.
  virtual std::int32_t CellAt(std::uint32_t column, std::uint32_t row) const = 0;
  // Part (x, y, width, height) of picture `number` (inside its CellSize() square) as plane
  // pixels into `out`, `stride` bytes a row; transparent for a number that names no picture.
  // What the part is made of may be kept for the next call (tiles, blocks), so that a picture
  // costs what is drawn of it.
  virtual void DrawCell(std::int32_t number, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height, std::uint8_t* out, std::size_t stride) = 0;
  // How many of picture `number`'s pixels show each value (none for no picture). Counted from
  // the drawn picture by default; a plane whose pictures are made of parts can count the parts
  // instead.
  virtual ValueCounts CountPicture(std::int32_t number);
};

// A plane as a name table holds it: one word a cell of 8x8 pixels, tiles from `tiles`. What a
// title screen or a sheet of tiles is made of.
class NameTablePlane final : public PlaneCells
{
public:
  NameTablePlane(std::vector<std::uint16_t> words, std::uint32_t columns,
                 std::shared_ptr<const TileSet> tiles);

  std::uint32_t CellSize() const override { return 8; }
  std::uint32_t Columns() const override { return m_columns; }
  std::uint32_t Rows() const override { return m_rows; }
  std::int32_t CellAt(std::uint32_t column, std::uint32_t row) const override;
  void DrawCell(std::int32_t number, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::uint8_t* out, std::size_t stride) override;

private:
  std::vector<std::uint16_t> m_words;
  std::uint32_t m_columns = 0;
  std::uint32_t m_rows = 0;
  std::shared_ptr<const TileSet> m_tiles;
  std::unordered_map<std::uint16_t, std::array<std::uint8_t, 64>> m_pictures;
};

// The plane's rows from row `Top` down to the next run's top (or the plane's end) standing
// `OffsetX` across: a background that the game draws a range of its rows at a time, each range
// from its own X.
struct PlaneRun
{
  std::int32_t Top = 0;
  std::int32_t OffsetX = 0;

  friend bool operator==(const PlaneRun&, const PlaneRun&) = default;
};

// Where a plane stands in the picture: picture pixel (x, y) shows the plane's pixel
// (x + OffsetX, y + OffsetY). Past the plane's edge the plane repeats along an axis that wraps
// and is transparent along one that does not. Rows of a run (by the plane's row, after the
// wrap) take the run's OffsetX instead; `Runs` by Top.
struct PlanePlacement
{
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;
  bool WrapX = false;
  bool WrapY = false;
  std::vector<PlaneRun> Runs{};

  friend bool operator==(const PlanePlacement&, const PlanePlacement&) = default;
};

// One piece of a sprite: 1 to 4 tiles wide and high, its tiles numbered down each column
// first, from `Tile` on.
struct SpritePiece
{
  std::int32_t X = 0; // the piece's top-left corner, in picture pixels
  std::int32_t Y = 0;
  std::uint8_t Columns = 1; // tiles
  std::uint8_t Rows = 1;
  std::uint16_t Tile = 0; // low 11 bits; the tiles after it wrap within the bank
  std::uint16_t Bank = 0; // the bank of the sprite tiles it reads
  std::uint8_t Line = 0;  // screen line 0-3
  bool High = false;      // the priority bit
  bool FlipX = false;
  bool FlipY = false;
  std::uint32_t Object = 0; // the object it draws, an index into the scene's own list
};

enum class PlaneView
{
  Foreground,
  Background,
  Both
};

// What a view shows: one plane or both, with or without the sprites.
struct ViewLayers
{
  PlaneView Planes = PlaneView::Both;
  bool Sprites = true;

  friend bool operator==(const ViewLayers&, const ViewLayers&) = default;
};

// The layer a view pixel comes from; Backdrop where no layer shows.
enum class PixelLayer
{
  Backdrop,
  Background,
  Foreground,
  Sprite
};

// One pixel of a view: its value (a cell 0-63 or PIXEL_TRANSPARENT), the layer it comes from,
// the band of its row, and for a sprite's pixel the object the sprite draws.
struct ScenePixel
{
  std::uint8_t Value = PIXEL_TRANSPARENT;
  PixelLayer Layer = PixelLayer::Backdrop;
  std::size_t Band = 0;
  std::int64_t Object = -1;

  friend bool operator==(const ScenePixel&, const ScenePixel&) = default;
};

// How many pixels of one band show each cell (0-63), per layer. A pixel counts where its layer
// is drawn, whether or not another layer covers it.
struct CellUsage
{
  std::array<std::uint64_t, 64> Foreground{};
  std::array<std::uint64_t, 64> Background{};
  std::array<std::uint64_t, 64> Sprites{};
};

// What became of an object of the act's layout (or of a character) in the picture.
enum class ObjectShown : std::uint8_t
{
  Drawn,   // its sprites are in the picture
  Hidden,  // known, and shows nothing at rest: a trigger, a spawner, a sound
  Unknown, // the object table does not know it (or its data do not read): not drawn
};

// An object of the scene, which sprite pieces and pixels name.
struct SceneObject
{
  std::string Name; // "Crabmeat", "Sonic"; empty for an unknown object
  std::uint16_t Id = 0;
  std::uint8_t Subtype = 0;
  std::int32_t X = 0; // level pixels
  std::int32_t Y = 0;
  ObjectShown Shown = ObjectShown::Unknown;
  bool Character = false; // a player, not a layout entry

  friend bool operator==(const SceneObject&, const SceneObject&) = default;
};

// What a scene is made of.
struct SceneParts
{
  std::uint32_t Width = 0; // pixels
  std::uint32_t Height = 0;
  // Top-left corner of the START_VIEW_WIDTH x START_VIEW_HEIGHT view the player sees first.
  std::uint32_t StartX = 0;
  std::uint32_t StartY = 0;
  std::unique_ptr<PlaneCells> Foreground; // a missing plane is transparent
  std::unique_ptr<PlaneCells> Background;
  PlanePlacement ForegroundPlace;
  PlanePlacement BackgroundPlace;
  // By Top, the first at row 0; none stands for one band with no sources.
  std::vector<ColorBand> Bands;
  std::shared_ptr<const TileSet> SpriteTiles; // the sprites' tiles
  std::vector<SpritePiece> Sprites;           // front to back
  std::vector<SceneObject> Objects;           // what SpritePiece::Object indexes
  // Why the act's objects are not drawn, where their lists do not read; empty otherwise.
  std::string SpriteProblem;
};

// A picture drawn on demand. Layers compose in the console's order, back to front: background
// low, foreground low, sprites low, background high, foreground high, sprites high; the
// frontmost opaque pixel shows, and an earlier sprite is in front of a later one.
class LevelScene
{
public:
  explicit LevelScene(SceneParts parts);
  ~LevelScene();
  LevelScene(const LevelScene&) = delete;
  LevelScene& operator=(const LevelScene&) = delete;

  std::uint32_t Width() const { return m_parts.Width; }
  std::uint32_t Height() const { return m_parts.Height; }
  std::uint32_t StartX() const { return m_parts.StartX; }
  std::uint32_t StartY() const { return m_parts.StartY; }
  const std::vector<ColorBand>& Bands() const { return m_parts.Bands; }
  // The band that row `y` lies in.
  std::size_t BandOfRow(std::uint32_t y) const;
  const std::vector<SpritePiece>& Sprites() const { return m_parts.Sprites; }
  const std::vector<SceneObject>& Objects() const { return m_parts.Objects; }
  const std::string& SpriteProblem() const { return m_parts.SpriteProblem; }
  const PlanePlacement& BackgroundPlace() const { return m_parts.BackgroundPlace; }
  // The background stands at `place` from now on.
  void PlaceBackground(const PlanePlacement& place);

  // The view of rectangle (x, y, width, height) into `out`, `out_stride` bytes a row: a cell
  // 0-63 or PIXEL_TRANSPARENT a pixel. The rectangle is cut to the picture; bytes of `out`
  // outside the cut are left as they are, and nothing is drawn when `out` is too short.
  void ComposeView(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                   ViewLayers layers, std::span<std::uint8_t> out, std::size_t out_stride) const;
  // One pixel of the view; the backdrop outside the picture.
  ScenePixel PixelAt(std::uint32_t x, std::uint32_t y, ViewLayers layers) const;
  // Usage counts of the whole picture, one per band, exact. Counted from the cells' pictures
  // (each counted once however often it shows), never from drawn planes; kept once counted.
  const std::vector<CellUsage>& CountUsage() const;

private:
  struct Plane;
  SceneParts m_parts;
  std::unique_ptr<Plane> m_foreground;
  std::unique_ptr<Plane> m_background;
  mutable std::vector<CellUsage> m_usage; // empty until counted
  mutable std::vector<std::uint8_t> m_scratch;
  mutable std::vector<std::uint64_t> m_blocks; // per row of a strip, the sprites' blocks
};

// Regions of a scene's view, REGION_SIZE pixels a side, each drawn when first asked for and
// kept for reuse, up to a number of them: the least recently used one goes first.
inline constexpr std::uint32_t REGION_SIZE = 256;

class RegionCache
{
public:
  RegionCache(std::shared_ptr<const LevelScene> scene, std::size_t capacity);

  const LevelScene& Scene() const { return *m_scene; }
  // Regions across and down the picture.
  std::uint32_t Columns() const { return m_columns; }
  std::uint32_t Rows() const { return m_rows; }
  // Region (column, row) of the view: REGION_SIZE x REGION_SIZE bytes, REGION_SIZE a row, of
  // which only those inside the picture are drawn; nullptr past the picture. Drawn now unless
  // kept; the pointer holds until the next call.
  const std::uint8_t* Region(std::uint32_t column, std::uint32_t row, ViewLayers layers);
  // Whether Region would find the region kept, drawing nothing.
  bool Has(std::uint32_t column, std::uint32_t row, ViewLayers layers) const;
  // Regions drawn so far, redrawn ones too.
  std::size_t DrawnCount() const { return m_drawn; }
  std::size_t KeptCount() const { return m_entries.size(); }
  std::size_t Capacity() const { return m_capacity; }

private:
  struct Entry
  {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    ViewLayers layers;
    std::uint64_t used = 0;
    std::vector<std::uint8_t> pixels;
  };
  // The entry's index in m_entries, or their count when none is that region.
  std::size_t Find(std::uint32_t column, std::uint32_t row, ViewLayers layers) const;

  std::shared_ptr<const LevelScene> m_scene;
  std::size_t m_capacity;
  std::uint32_t m_columns = 0;
  std::uint32_t m_rows = 0;
  std::vector<Entry> m_entries;
  std::uint64_t m_clock = 0; // the last use's stamp
  std::size_t m_drawn = 0;
};
