// An act as a scene: its planes are grids of chunks, each chunk drawn from its 16x16 blocks of
// 8x8 tiles where a region shows it. A block's picture is built once per flip, the first time a
// region shows it; what no region shows is never built. Counting a chunk adds up its tiles'
// colors.

#include <algorithm>
#include <cstring>
#include <utility>

#include "level/act_sprites.h"
#include "level/level_games.h"
#include "level/level_picture.h"

namespace {

constexpr std::uint16_t TILE_VFLIP = 0x1000;
constexpr std::uint16_t TILE_HFLIP = 0x0800;

std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]) : 0;
}

// The chunks of one act, which both of its planes show.
class ChunkSet
{
public:
  // Takes the blocks and chunks of `data`.
  ChunkSet(LevelData& data, std::shared_ptr<const TileSet> tiles)
      : m_tiles(std::move(tiles)), m_blocks(std::move(data.Blocks)),
        m_chunks(std::move(data.Chunks)), m_chunk_size(data.ChunkSize),
        m_blocks_per_side(data.ChunkSize / 16),
        // Sonic 1 flips a whole block with bits 11 and 12 of the chunk word; the later games
        // with bits 10 and 11.
        m_hflip_bit(data.ChunkSize == 256 ? 11 : 10)
  {
    m_block_count = m_blocks.size() / 8;
    // Memory for every block in every flip, which the system hands out only where a block is
    // built: most acts show a part of their blocks in a part of their flips.
    m_block_pixels = std::make_unique_for_overwrite<std::uint8_t[]>(m_block_count * 4 * 256);
    m_block_ready.assign(m_block_count * 4, false);
    const std::size_t chunk_bytes = m_blocks_per_side * m_blocks_per_side * 2;
    m_chunk_count = chunk_bytes == 0 ? 0 : m_chunks.size() / chunk_bytes;
  }

  std::uint32_t ChunkSize() const { return m_chunk_size; }

  // Part (x, y, width, height) of the chunk, block by block; transparent where the chunk or a
  // block is missing from its table.
  void Draw(std::int32_t chunk, std::uint32_t x, std::uint32_t y, std::uint32_t width,
            std::uint32_t height, std::uint8_t* out, std::size_t stride)
  {
    if (chunk < 0 || static_cast<std::size_t>(chunk) >= m_chunk_count) {
      for (std::uint32_t row = 0; row < height; ++row)
        std::memset(out + row * stride, PIXEL_TRANSPARENT, width);
      return;
    }
    const std::size_t base =
        static_cast<std::size_t>(chunk) * m_blocks_per_side * m_blocks_per_side * 2;
    for (std::uint32_t by = y / 16; by * 16 < y + height; ++by) {
      const std::uint32_t top = std::max(y, by * 16);
      const std::uint32_t rows = std::min(y + height, by * 16 + 16) - top;
      for (std::uint32_t bx = x / 16; bx * 16 < x + width; ++bx) {
        const std::uint32_t left = std::max(x, bx * 16);
        const std::uint32_t columns = std::min(x + width, bx * 16 + 16) - left;
        const std::uint16_t word = WordAt(m_chunks, base + (by * m_blocks_per_side + bx) * 2);
        const std::uint8_t* block = Block(word & 0x3FFu, (word >> m_hflip_bit) & 3u);
        std::uint8_t* target = out + std::size_t{top - y} * stride + (left - x);
        if (block == nullptr) {
          for (std::uint32_t row = 0; row < rows; ++row)
            std::memset(target + row * stride, PIXEL_TRANSPARENT, columns);
          continue;
        }
        const std::uint8_t* source = block + (top - by * 16) * 16 + (left - bx * 16);
        if (columns == 16) { // whole block rows: a fixed-size copy
          for (std::uint32_t row = 0; row < rows; ++row)
            std::memcpy(target + row * stride, source + row * 16, 16);
        } else {
          for (std::uint32_t row = 0; row < rows; ++row)
            std::memcpy(target + row * stride, source + row * 16, columns);
        }
      }
    }
  }

  // The chunk's counts from its blocks' tile words: flips move pixels, never change them.
  ValueCounts Count(std::int32_t chunk) const
  {
    ValueCounts counts{};
    if (chunk < 0 || static_cast<std::size_t>(chunk) >= m_chunk_count)
      return counts;
    const std::size_t blocks = m_blocks_per_side * m_blocks_per_side;
    const std::size_t base = static_cast<std::size_t>(chunk) * blocks * 2;
    for (std::size_t i = 0; i < blocks; ++i) {
      const std::size_t block = WordAt(m_chunks, base + i * 2) & 0x3FFu;
      if (block >= m_block_count) {
        counts[PIXEL_TRANSPARENT] += 256;
        continue;
      }
      for (std::size_t k = 0; k < 4; ++k) {
        const std::uint16_t word = WordAt(m_blocks, block * 8 + k * 2);
        const std::array<std::uint8_t, 16>& colors = m_tiles->ColorCounts(word);
        const std::size_t line = ((word >> 13) & 3u) * 16;
        counts[PIXEL_TRANSPARENT] += colors[0];
        for (std::size_t color = 1; color < colors.size(); ++color)
          counts[line + color] += colors[color];
      }
    }
    return counts;
  }

private:
  // The block's 16x16 pixels with flips (bit 0 horizontal, bit 1 vertical) applied.
  const std::uint8_t* Block(std::size_t block, unsigned flips)
  {
    if (block >= m_block_count)
      return nullptr;
    const std::size_t key = block * 4 + flips;
    std::uint8_t* pixels = &m_block_pixels[key * 256];
    if (m_block_ready[key])
      return pixels;
    m_block_ready[key] = true;
    std::uint16_t words[4];
    for (std::size_t k = 0; k < 4; ++k)
      words[k] = WordAt(m_blocks, block * 8 + k * 2);
    // Flipping a block swaps its tiles and toggles each tile's own flip.
    if (flips & 1u) {
      std::swap(words[0], words[1]);
      std::swap(words[2], words[3]);
      for (std::uint16_t& word : words)
        word ^= TILE_HFLIP;
    }
    if (flips & 2u) {
      std::swap(words[0], words[2]);
      std::swap(words[1], words[3]);
      for (std::uint16_t& word : words)
        word ^= TILE_VFLIP;
    }
    for (std::size_t k = 0; k < 4; ++k)
      m_tiles->Paint(words[k], pixels + (k / 2) * 8 * 16 + (k % 2) * 8, 16);
    return pixels;
  }

  std::shared_ptr<const TileSet> m_tiles;
  std::vector<std::uint8_t> m_blocks;
  std::vector<std::uint8_t> m_chunks;
  std::uint32_t m_chunk_size;
  std::uint32_t m_blocks_per_side;
  int m_hflip_bit;
  std::size_t m_block_count = 0;
  std::unique_ptr<std::uint8_t[]> m_block_pixels;
  std::vector<bool> m_block_ready;
  std::size_t m_chunk_count = 0;
};

// One plane of an act: its layout over the act's chunks, from the layout's top-left corner.
class ChunkPlane final : public PlaneCells
{
public:
  ChunkPlane(ChunkGrid grid, std::shared_ptr<ChunkSet> chunks)
      : m_grid(std::move(grid)), m_chunks(std::move(chunks))
  {}

  std::uint32_t CellSize() const override { return m_chunks->ChunkSize(); }
  std::uint32_t Columns() const override { return m_grid.Columns; }
  std::uint32_t Rows() const override { return m_grid.Rows; }
  std::int32_t CellAt(std::uint32_t column, std::uint32_t row) const override
  {
    return m_grid.At(column, row);
  }
  void DrawCell(std::int32_t number, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::uint8_t* out, std::size_t stride) override
  {
    m_chunks->Draw(number, x, y, width, height, out, stride);
  }
  ValueCounts CountPicture(std::int32_t number) override { return m_chunks->Count(number); }

private:
  ChunkGrid m_grid;
  std::shared_ptr<ChunkSet> m_chunks;
};

// The camera on the first frame, as most acts place it: 160 left of the start and 96 above it,
// not before the level's start and not past its limit.
std::int64_t DefaultCamera(std::int32_t start, std::int32_t offset, std::int32_t limit, bool clamp)
{
  std::int64_t camera = std::max<std::int64_t>(0, std::int64_t{start} - offset);
  if (clamp && limit >= 0)
    camera = std::min<std::int64_t>(camera, limit);
  return camera;
}

// How far a start view placed by an act's code may reach into a picture, in pixels: the
// furthest a camera word reaches.
constexpr std::int64_t MAX_START_REACH = 0x10000;

// The view stays inside the picture.
std::uint32_t InPicture(std::int64_t camera, std::uint32_t size, std::uint32_t view)
{
  camera = std::min<std::int64_t>(camera, std::int64_t{size} - view);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(camera, 0));
}

std::string ActLabel(const PaletteStore& store, const EntryView& act)
{
  std::string text = "Entry " + std::to_string(act.Entry);
  if (act.Entry < store.Entries.size() && !store.Entries[act.Entry].Name.empty())
    text += " (" + store.Entries[act.Entry].Name + ")";
  return text + ", " + (act.Name.empty() ? "the act" : act.Name);
}

} // namespace

struct LevelImage::Cache
{
  DecodeCache streams;
};

LevelImage::LevelImage(std::span<const std::uint8_t> image, const PaletteStore& store)
    : m_image(image), m_store(store), m_cache(std::make_unique<Cache>())
{}

LevelImage::~LevelImage() = default;

std::size_t LevelImage::DecodedStreams() const
{
  return m_cache->streams.Size();
}

SceneResult LevelImage::Open(const EntryView& act)
{
  SceneResult result;
  SceneParts parts;
  if (act.Kind == ViewKind::Screen) {
    const std::string why = LoadScreen(m_image, m_store, act, m_cache->streams, parts);
    if (!why.empty()) {
      result.Error = ActLabel(m_store, act) + ": " + why + ".";
      return result;
    }
    // A screen whose loader set its own bands (colors from the game's code, a backdrop of its
    // own) keeps them.
    if (parts.Bands.empty()) {
      ColorBand band;
      band.Lines = act.Lines;
      band.Backdrop = act.Backdrop;
      parts.Bands = {band};
    }
    result.Scene = std::make_unique<LevelScene>(std::move(parts));
    return result;
  }
  LevelData data;
  const std::string why = LoadLevelData(m_image, m_store, act, m_cache->streams, data);
  if (!why.empty()) {
    result.Error = ActLabel(m_store, act) + ": " + why + ".";
    return result;
  }
  parts.Width = ActWidth(data);
  parts.Height = ActHeight(data);
  const std::int64_t camera_x =
      data.CameraX ? *data.CameraX : DefaultCamera(data.StartX, 160, data.MaxX, data.ClampStartX);
  const std::int64_t camera_y =
      data.CameraY ? *data.CameraY : DefaultCamera(data.StartY, 96, data.MaxY, true);
  // A camera that the act's own code places, or one down a level that wraps, may stand past
  // the limits: the picture reaches as far as the view the player sees first.
  if (data.CameraX)
    parts.Width =
        std::max<std::uint32_t>(parts.Width, static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                                 camera_x + START_VIEW_WIDTH, 0, MAX_START_REACH)));
  if (data.CameraY || data.ForegroundWrapY)
    parts.Height = std::max<std::uint32_t>(parts.Height,
                                           static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                               camera_y + START_VIEW_HEIGHT, 0, MAX_START_REACH)));
  parts.StartX = InPicture(camera_x, parts.Width, START_VIEW_WIDTH);
  parts.StartY = InPicture(camera_y, parts.Height, START_VIEW_HEIGHT);
  // Plane A moves with the camera unless the act scrolls it apart.
  parts.ForegroundPlace = {
      static_cast<std::int32_t>(data.ForegroundX.value_or(camera_x) - camera_x),
      static_cast<std::int32_t>(data.ForegroundY.value_or(camera_y) - camera_y), false,
      data.ForegroundWrapY};
  // The background's camera is the foreground's unless the zone places it elsewhere: picture
  // pixel (x, y) shows the background's pixel as far from its camera as (x, y) is from the
  // foreground's.
  parts.BackgroundPlace = {
      static_cast<std::int32_t>(data.BackgroundX.value_or(camera_x) - camera_x),
      static_cast<std::int32_t>(data.BackgroundY.value_or(camera_y) - camera_y),
      data.BackgroundWrapX, data.BackgroundWrapY};
  // The sprites read the act's data before the planes take it.
  ActSprites sprites = LoadActSprites(
      m_image, m_store, act, m_cache->streams, data,
      {static_cast<std::int32_t>(parts.StartX), static_cast<std::int32_t>(parts.StartY)});
  for (const PlaneRun& run : data.BackgroundRuns)
    parts.BackgroundPlace.Runs.push_back(
        {run.Top, static_cast<std::int32_t>(run.OffsetX - camera_x)});
  auto tiles = std::make_shared<const TileSet>(std::move(data.Vram));
  auto chunks = std::make_shared<ChunkSet>(data, tiles);
  parts.Foreground = std::make_unique<ChunkPlane>(std::move(data.Foreground), chunks);
  parts.Background = std::make_unique<ChunkPlane>(std::move(data.Background), chunks);
  parts.Bands = {ColorBand{0, act.Lines, std::move(data.Patches)}};
  // Below the water line the console shows the underwater palette.
  if (act.HasWater() && data.WaterHeight) {
    ColorBand below{0, act.Underwater, std::move(data.UnderwaterPatches)};
    if (*data.WaterHeight <= 0) {
      parts.Bands = {std::move(below)};
    } else if (static_cast<std::uint32_t>(*data.WaterHeight) < parts.Height) {
      below.Top = static_cast<std::uint32_t>(*data.WaterHeight);
      parts.Bands.push_back(std::move(below));
    }
  }
  parts.SpriteTiles = sprites.Tiles ? std::move(sprites.Tiles) : std::move(tiles);
  parts.Sprites = std::move(sprites.Pieces);
  parts.Objects = std::move(sprites.Objects);
  parts.SpriteProblem = std::move(sprites.Problem);
  result.Scene = std::make_unique<LevelScene>(std::move(parts));
  return result;
}

SceneResult OpenView(std::span<const std::uint8_t> image, const PaletteStore& store,
                     const EntryView& act)
{
  LevelImage level(image, store);
  return level.Open(act);
}
