// Drawing an act: layout -> chunks -> 16x16 blocks -> 8x8 tiles. Tiles become pixels once,
// blocks once per flip, chunks once each; the planes are then rows of chunk rows copied.

#include <algorithm>
#include <cstring>
#include <utility>

#include "level/level_games.h"
#include "level/level_picture.h"

namespace {

constexpr std::size_t TILE_COUNT = 0x800; // 11-bit tile numbers: all of video memory
constexpr std::uint16_t PRIORITY = 0x8000;
constexpr std::uint16_t TILE_VFLIP = 0x1000;
constexpr std::uint16_t TILE_HFLIP = 0x0800;

std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]) : 0;
}

// The pixels of one act's blocks and chunks, built as the layout asks for them.
class ChunkPainter
{
public:
  explicit ChunkPainter(const LevelData& data)
      : m_data(data), m_chunk_size(data.ChunkSize), m_blocks_per_side(data.ChunkSize / 16)
  {
    // Every tile of video memory as 64 color numbers (0-15).
    m_tiles.resize(TILE_COUNT * 64);
    for (std::size_t tile = 0; tile < TILE_COUNT; ++tile) {
      for (std::size_t i = 0; i < 32; ++i) {
        const std::uint8_t pair = data.Vram[tile * 32 + i];
        m_tiles[tile * 64 + 2 * i] = static_cast<std::uint8_t>(pair >> 4);
        m_tiles[tile * 64 + 2 * i + 1] = static_cast<std::uint8_t>(pair & 0xF);
      }
    }
    m_block_count = data.Blocks.size() / 8;
    m_blocks.resize(m_block_count * 4 * 256);
    m_block_ready.assign(m_block_count * 4, false);
    const std::size_t chunk_bytes = std::size_t{m_blocks_per_side} * m_blocks_per_side * 2;
    m_chunk_count = data.Chunks.size() / chunk_bytes;
    m_chunk_pixels.resize(m_chunk_count);
  }

  // The chunk's pixels, chunk_size x chunk_size, or nullptr for a chunk the table lacks.
  const std::uint8_t* Chunk(std::int16_t chunk)
  {
    if (chunk < 0 || static_cast<std::size_t>(chunk) >= m_chunk_count)
      return nullptr;
    std::vector<std::uint8_t>& pixels = m_chunk_pixels[static_cast<std::size_t>(chunk)];
    if (pixels.empty())
      BuildChunk(static_cast<std::size_t>(chunk), pixels);
    return pixels.data();
  }

private:
  void BuildChunk(std::size_t chunk, std::vector<std::uint8_t>& pixels)
  {
    const std::size_t side = m_chunk_size;
    pixels.assign(side * side, PIXEL_TRANSPARENT);
    const bool sonic1 = m_chunk_size == 256;
    // Sonic 1 flips a whole block with bits 11 and 12 of the chunk word; the later games with
    // bits 10 and 11.
    const int hflip_bit = sonic1 ? 11 : 10;
    const std::size_t base = chunk * m_blocks_per_side * m_blocks_per_side * 2;
    for (std::size_t by = 0; by < m_blocks_per_side; ++by) {
      for (std::size_t bx = 0; bx < m_blocks_per_side; ++bx) {
        const std::uint16_t word = WordAt(m_data.Chunks, base + (by * m_blocks_per_side + bx) * 2);
        const std::size_t block = word & 0x3FFu;
        const unsigned flips = (word >> hflip_bit) & 3u;
        const std::uint8_t* source = Block(block, flips);
        if (source == nullptr)
          continue;
        for (std::size_t row = 0; row < 16; ++row)
          std::memcpy(&pixels[(by * 16 + row) * side + bx * 16], source + row * 16, 16);
      }
    }
  }

  // The block's 16x16 pixels with flips (bit 0 horizontal, bit 1 vertical) applied.
  const std::uint8_t* Block(std::size_t block, unsigned flips)
  {
    if (block >= m_block_count)
      return nullptr;
    const std::size_t key = block * 4 + flips;
    std::uint8_t* pixels = &m_blocks[key * 256];
    if (m_block_ready[key])
      return pixels;
    m_block_ready[key] = true;
    std::uint16_t words[4];
    for (std::size_t k = 0; k < 4; ++k)
      words[k] = WordAt(m_data.Blocks, block * 8 + k * 2);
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
      PaintTile(words[k], pixels + (k / 2) * 8 * 16 + (k % 2) * 8);
    return pixels;
  }

  // One name-table word's tile into an 8x8 square of a 16-pixel-wide block.
  void PaintTile(std::uint16_t word, std::uint8_t* out) const
  {
    const std::uint8_t* tile = &m_tiles[(word & 0x7FFu) * 64];
    const auto line = static_cast<std::uint8_t>(((word >> 13) & 3u) * 16);
    const std::uint8_t priority = (word & PRIORITY) ? PIXEL_HIGH_PRIORITY : std::uint8_t{0};
    const bool hflip = (word & TILE_HFLIP) != 0;
    const bool vflip = (word & TILE_VFLIP) != 0;
    for (std::size_t y = 0; y < 8; ++y) {
      const std::uint8_t* row = tile + (vflip ? 7 - y : y) * 8;
      for (std::size_t x = 0; x < 8; ++x) {
        const std::uint8_t color = row[hflip ? 7 - x : x];
        out[y * 16 + x] =
            static_cast<std::uint8_t>((color == 0 ? PIXEL_TRANSPARENT : line + color) | priority);
      }
    }
  }

  const LevelData& m_data;
  std::uint32_t m_chunk_size;
  std::size_t m_blocks_per_side;
  std::vector<std::uint8_t> m_tiles;
  std::size_t m_block_count = 0;
  std::vector<std::uint8_t> m_blocks;
  std::vector<bool> m_block_ready;
  std::size_t m_chunk_count = 0;
  std::vector<std::vector<std::uint8_t>> m_chunk_pixels;
};

// One plane as stored, from the top-left corner of its layout; cells past the layout stay
// transparent.
void DrawPlane(const ChunkGrid& grid, ChunkPainter& painter, std::uint32_t chunk_size,
               std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& out)
{
  out.assign(std::size_t{width} * height, PIXEL_TRANSPARENT);
  const std::uint32_t columns = std::min(grid.Columns, (width + chunk_size - 1) / chunk_size);
  std::vector<const std::uint8_t*> row_chunks(columns);
  for (std::uint32_t cy = 0; cy * chunk_size < height && cy < grid.Rows; ++cy) {
    for (std::uint32_t cx = 0; cx < columns; ++cx)
      row_chunks[cx] = painter.Chunk(grid.At(cx, cy));
    const std::uint32_t rows = std::min(chunk_size, height - cy * chunk_size);
    for (std::uint32_t y = 0; y < rows; ++y) {
      std::uint8_t* target = out.data() + (std::size_t{cy} * chunk_size + y) * width;
      for (std::uint32_t cx = 0; cx < columns; ++cx) {
        if (row_chunks[cx] == nullptr)
          continue;
        const std::uint32_t x = cx * chunk_size;
        std::memcpy(target + x, row_chunks[cx] + std::size_t{y} * chunk_size,
                    std::min(chunk_size, width - x));
      }
    }
  }
}

std::uint32_t StartCamera(std::int32_t start, std::int32_t offset, std::int32_t limit, bool clamp,
                          std::uint32_t size, std::uint32_t view)
{
  std::int64_t camera = std::max<std::int64_t>(0, std::int64_t{start} - offset);
  if (clamp && limit >= 0)
    camera = std::min<std::int64_t>(camera, limit);
  // The view stays inside the picture.
  camera = std::min<std::int64_t>(camera, std::int64_t{size} - view);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(camera, 0));
}

std::string ActLabel(const PaletteStore& store, const LevelAct& act)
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

ActResult LevelImage::Draw(const LevelAct& act)
{
  return Draw(act, ActPicture{});
}

ActResult LevelImage::Draw(const LevelAct& act, ActPicture recycled)
{
  ActResult result;
  result.Picture = std::move(recycled);
  LevelData data;
  const std::string why = LoadLevelData(m_image, m_store, act, m_cache->streams, data);
  if (!why.empty()) {
    result.Picture = {};
    result.Error = ActLabel(m_store, act) + ": " + why + ".";
    return result;
  }
  ActPicture& picture = result.Picture;
  picture.Width = ActWidth(data);
  picture.Height = ActHeight(data);
  ChunkPainter painter(data);
  DrawPlane(data.Foreground, painter, data.ChunkSize, picture.Width, picture.Height,
            picture.Foreground);
  DrawPlane(data.Background, painter, data.ChunkSize, picture.Width, picture.Height,
            picture.Background);
  // The camera centres on the start position, 160 left of it and 96 above, within the limits.
  picture.StartX =
      StartCamera(data.StartX, 160, data.MaxX, data.ClampStartX, picture.Width, START_VIEW_WIDTH);
  picture.StartY = StartCamera(data.StartY, 96, data.MaxY, true, picture.Height, START_VIEW_HEIGHT);
  return result;
}

ActResult DrawAct(std::span<const std::uint8_t> image, const PaletteStore& store,
                  const LevelAct& act)
{
  LevelImage level(image, store);
  return level.Draw(act);
}
