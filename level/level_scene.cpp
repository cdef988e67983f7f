// Drawing a scene a rectangle at a time: each plane is cut along its cells (each cell draws
// its part), the sprites are drawn over their own layer, and the layers compose pixel by
// pixel. Counting goes over the cells, each picture counted once.

#include "level/level_scene.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint8_t VALUE_MASK = 0x7F; // a layer's pixel without its priority bit
constexpr std::uint16_t PRIORITY = 0x8000;
constexpr std::uint16_t TILE_VFLIP = 0x1000;
constexpr std::uint16_t TILE_HFLIP = 0x0800;
// Pixels a strip of a composed rectangle holds at most: the scratch layers stay small however
// wide the rectangle is.
constexpr std::size_t STRIP_PIXELS = 1u << 16;

inline bool Opaque(std::uint8_t pixel)
{
  return (pixel & VALUE_MASK) != PIXEL_TRANSPARENT;
}

inline bool High(std::uint8_t pixel)
{
  return (pixel & PIXEL_HIGH_PRIORITY) != 0;
}

// A value of a view from a layer's pixel: its cell, and anything past the cells transparent.
inline std::uint8_t ViewValue(std::uint8_t pixel)
{
  const auto value = static_cast<std::uint8_t>(pixel & VALUE_MASK);
  return value < PIXEL_TRANSPARENT ? value : PIXEL_TRANSPARENT;
}

// The frontmost of up to three layers' pixels, given back to front (background, foreground,
// sprites): a high pixel is in front of every low one; among equals the later layer is. The
// index of the layer shown goes to `shown` (-1: none).
inline std::uint8_t Front(const std::uint8_t* pixels, int count, int& shown)
{
  int best = -1;
  shown = -1;
  for (int k = 0; k < count; ++k) {
    if (!Opaque(pixels[k]))
      continue;
    const int rank = (High(pixels[k]) ? count : 0) + k;
    if (rank > best) {
      best = rank;
      shown = k;
    }
  }
  return shown < 0 ? PIXEL_TRANSPARENT : ViewValue(pixels[shown]);
}

// The view value of every pair of a background pixel and a foreground pixel, by
// `background << 8 | foreground`, and whether the pixel shown has the priority bit: the
// composition of two planes is one look-up a pixel, and a sprite's pixel goes in front of the
// pair's unless the pair shows a high pixel and the sprite's is low.
struct PairTables
{
  std::array<std::uint8_t, 1u << 16> value;
  std::array<bool, 1u << 16> high;
};

const PairTables& PlanePairs()
{
  static const PairTables tables = [] {
    PairTables made{};
    for (std::size_t bg = 0; bg < 256; ++bg) {
      for (std::size_t fg = 0; fg < 256; ++fg) {
        const std::uint8_t pixels[2] = {static_cast<std::uint8_t>(bg),
                                        static_cast<std::uint8_t>(fg)};
        int shown = 0;
        made.value[bg << 8 | fg] = Front(pixels, 2, shown);
        made.high[bg << 8 | fg] = shown >= 0 && High(pixels[shown]);
      }
    }
    return made;
  }();
  return tables;
}

// A run of positions along one axis that lies in one cell of a plane (or outside it).
struct Segment
{
  std::uint32_t at = 0; // from the start of the run asked for
  std::uint32_t length = 0;
  std::int64_t cell = -1; // the cell's index along the axis; -1 outside the plane
  std::uint32_t offset = 0;
};

// Splits picture positions that start at plane position `start` into runs of one cell each.
void SplitAxis(std::int64_t start, std::uint32_t length, std::uint32_t cell_size,
               std::uint32_t cells, bool wrap, std::vector<Segment>& out)
{
  out.clear();
  const std::int64_t extent = std::int64_t{cell_size} * cells;
  std::uint32_t done = 0;
  while (done < length) {
    const std::uint32_t left = length - done;
    std::int64_t at = start + done;
    if (wrap && extent > 0)
      at = (at % extent + extent) % extent;
    if (extent == 0 || at < 0 || at >= extent) {
      const std::uint32_t run = extent > 0 && at < 0
                                    ? static_cast<std::uint32_t>(std::min<std::int64_t>(left, -at))
                                    : left;
      out.push_back({done, run, -1, 0});
      done += run;
      continue;
    }
    const auto offset = static_cast<std::uint32_t>(at % cell_size);
    const std::uint32_t run = std::min(left, cell_size - offset);
    out.push_back({done, run, at / cell_size, offset});
    done += run;
  }
}

void FillRows(std::uint8_t* out, std::size_t stride, std::uint32_t width, std::uint32_t rows,
              std::uint8_t value)
{
  for (std::uint32_t row = 0; row < rows; ++row)
    std::memset(out + row * stride, value, width);
}

// Adds a picture's counts of cells 0-63 to a layer's.
void AddCounts(const ValueCounts& counts, std::uint64_t times, std::array<std::uint64_t, 64>& to)
{
  for (std::size_t cell = 0; cell < to.size(); ++cell)
    to[cell] += std::uint64_t{counts[cell]} * times;
}

} // namespace

// -------------------------------------------------------------------------------------------
// Tiles and planes

TileSet::TileSet(std::vector<std::uint8_t> vram)
    : m_vram(std::move(vram)), m_counts(TILE_COUNT), m_counted(TILE_COUNT, false)
{
  constexpr std::size_t BANK = TILE_COUNT * 32;
  m_vram.resize(std::max<std::size_t>(1, (m_vram.size() + BANK - 1) / BANK) * BANK, 0);
}

const std::array<std::uint8_t, 16>& TileSet::BankColorCounts(std::uint16_t bank,
                                                             std::uint16_t index) const
{
  static const std::array<std::uint8_t, 16> NONE = {64};
  const std::size_t tile = std::size_t{bank} * TILE_COUNT + (index & 0x7FFu);
  if (tile * 32 >= m_vram.size())
    return NONE;
  if (m_counts.size() * 32 < m_vram.size()) { // the banks past the first, when first asked for
    m_counts.resize(m_vram.size() / 32);
    m_counted.resize(m_vram.size() / 32, false);
  }
  std::array<std::uint8_t, 16>& counts = m_counts[tile];
  if (!m_counted[tile]) {
    m_counted[tile] = true;
    for (std::size_t i = 0; i < 32; ++i) {
      const std::uint8_t pair = m_vram[tile * 32 + i];
      ++counts[pair >> 4];
      ++counts[pair & 15u];
    }
  }
  return counts;
}

void TileSet::Paint(std::uint16_t word, std::uint8_t* out, std::size_t stride) const
{
  const std::uint8_t* tile = &m_vram[std::size_t{word & 0x7FFu} * 32];
  const auto line = static_cast<std::uint8_t>(((word >> 13) & 3u) * 16);
  const std::uint8_t priority = (word & PRIORITY) ? PIXEL_HIGH_PRIORITY : std::uint8_t{0};
  const bool hflip = (word & TILE_HFLIP) != 0;
  const bool vflip = (word & TILE_VFLIP) != 0;
  for (std::size_t y = 0; y < 8; ++y) {
    const std::uint8_t* row = tile + (vflip ? 7 - y : y) * 4;
    std::uint8_t* target = out + y * stride;
    for (std::size_t x = 0; x < 8; ++x) {
      const std::size_t from = hflip ? 7 - x : x;
      const std::uint8_t pair = row[from / 2];
      const auto color = static_cast<std::uint8_t>(from % 2 == 0 ? pair >> 4 : pair & 15u);
      target[x] =
          static_cast<std::uint8_t>((color == 0 ? PIXEL_TRANSPARENT : line + color) | priority);
    }
  }
}

ValueCounts PlaneCells::CountPicture(std::int32_t number)
{
  ValueCounts counts{};
  const std::uint32_t size = CellSize();
  std::vector<std::uint8_t> pixels(std::size_t{size} * size);
  DrawCell(number, 0, 0, size, size, pixels.data(), size);
  for (const std::uint8_t pixel : pixels)
    ++counts[ViewValue(pixel)];
  return counts;
}

NameTablePlane::NameTablePlane(std::vector<std::uint16_t> words, std::uint32_t columns,
                               std::shared_ptr<const TileSet> tiles)
    : m_words(std::move(words)), m_columns(columns),
      m_rows(columns == 0 ? 0 : static_cast<std::uint32_t>(m_words.size() / columns)),
      m_tiles(std::move(tiles))
{
  if (m_tiles == nullptr)
    m_columns = m_rows = 0;
}

std::int32_t NameTablePlane::CellAt(std::uint32_t column, std::uint32_t row) const
{
  if (column >= m_columns || row >= m_rows)
    return -1;
  return m_words[std::size_t{row} * m_columns + column];
}

void NameTablePlane::DrawCell(std::int32_t number, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, std::uint8_t* out,
                              std::size_t stride)
{
  if (number < 0 || number > 0xFFFF) {
    FillRows(out, stride, width, height, PIXEL_TRANSPARENT);
    return;
  }
  const auto word = static_cast<std::uint16_t>(number);
  auto [picture, made] = m_pictures.try_emplace(word);
  if (made)
    m_tiles->Paint(word, picture->second.data(), 8);
  for (std::uint32_t row = 0; row < height; ++row)
    std::memcpy(out + row * stride, picture->second.data() + (y + row) * 8 + x, width);
}

// -------------------------------------------------------------------------------------------
// The scene

// A plane where it stands, with its pictures' counts once counted.
struct LevelScene::Plane
{
  PlaneCells& cells;
  PlanePlacement place;
  std::unordered_map<std::int32_t, ValueCounts> counts;
  std::vector<Segment> across; // scratch
  std::vector<Segment> down;
  std::vector<std::uint8_t> part;

  bool Empty() const { return cells.CellSize() == 0 || cells.Columns() == 0 || cells.Rows() == 0; }

  // The picture rows from `y` on, `height` of them, cut where the plane's row leaves a run:
  // `each(at, rows, offset_x)` for each part, in order.
  template <typename Each>
  void ForRuns(std::uint32_t y, std::uint32_t height, Each each) const
  {
    if (place.Runs.empty()) {
      each(0u, height, place.OffsetX);
      return;
    }
    const std::int64_t extent = std::int64_t{cells.CellSize()} * cells.Rows();
    const bool wrap = place.WrapY && extent > 0;
    std::uint32_t done = 0;
    while (done < height) {
      std::int64_t row = std::int64_t{y} + done + place.OffsetY;
      if (wrap)
        row = (row % extent + extent) % extent;
      std::int32_t offset = place.OffsetX;
      std::int64_t end = wrap ? extent : std::int64_t{y} + height + place.OffsetY;
      for (const PlaneRun& run : place.Runs) {
        if (run.Top > row) {
          end = std::min<std::int64_t>(end, run.Top);
          break;
        }
        offset = run.OffsetX;
      }
      const auto rows = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(end - row, 1, std::int64_t{height} - done));
      each(done, rows, offset);
      done += rows;
    }
  }

  // Plane pixels of picture rectangle (x, y, width, height) into `out`.
  void Draw(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
            std::uint8_t* out, std::size_t stride)
  {
    if (Empty()) {
      FillRows(out, stride, width, height, PIXEL_TRANSPARENT);
      return;
    }
    ForRuns(y, height, [&](std::uint32_t at, std::uint32_t rows, std::int32_t offset_x) {
      DrawPart(x, y + at, width, rows, offset_x, out + std::size_t{at} * stride, stride);
    });
  }

  void DrawPart(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::int32_t offset_x, std::uint8_t* out, std::size_t stride)
  {
    const std::uint32_t size = cells.CellSize();
    SplitAxis(std::int64_t{x} + offset_x, width, size, cells.Columns(), place.WrapX, across);
    SplitAxis(std::int64_t{y} + place.OffsetY, height, size, cells.Rows(), place.WrapY, down);
    for (const Segment& rows : down) {
      for (const Segment& columns : across) {
        std::uint8_t* target = out + rows.at * stride + columns.at;
        const std::int32_t number = rows.cell < 0 || columns.cell < 0
                                        ? -1
                                        : cells.CellAt(static_cast<std::uint32_t>(columns.cell),
                                                       static_cast<std::uint32_t>(rows.cell));
        if (number < 0)
          FillRows(target, stride, columns.length, rows.length, PIXEL_TRANSPARENT);
        else
          cells.DrawCell(number, columns.offset, rows.offset, columns.length, rows.length, target,
                         stride);
      }
    }
  }

  std::uint8_t PixelAt(std::uint32_t x, std::uint32_t y)
  {
    std::uint8_t pixel = PIXEL_TRANSPARENT;
    Draw(x, y, 1, 1, &pixel, 1);
    return pixel;
  }

  // Adds how many pixels of picture rows [top, bottom) and columns [0, width) show each cell.
  void Count(std::uint32_t width, std::uint32_t top, std::uint32_t bottom,
             std::array<std::uint64_t, 64>& usage)
  {
    if (Empty() || bottom <= top)
      return;
    ForRuns(top, bottom - top, [&](std::uint32_t at, std::uint32_t rows, std::int32_t offset_x) {
      CountPart(width, top + at, rows, offset_x, usage);
    });
  }

  void CountPart(std::uint32_t width, std::uint32_t top, std::uint32_t height,
                 std::int32_t offset_x, std::array<std::uint64_t, 64>& usage)
  {
    const std::uint32_t size = cells.CellSize();
    SplitAxis(offset_x, width, size, cells.Columns(), place.WrapX, across);
    SplitAxis(std::int64_t{top} + place.OffsetY, height, size, cells.Rows(), place.WrapY, down);
    for (const Segment& rows : down) {
      if (rows.cell < 0)
        continue;
      for (const Segment& columns : across) {
        if (columns.cell < 0)
          continue;
        const std::int32_t number = cells.CellAt(static_cast<std::uint32_t>(columns.cell),
                                                 static_cast<std::uint32_t>(rows.cell));
        if (number < 0)
          continue;
        if (rows.length == size && columns.length == size) {
          auto [found, made] = counts.try_emplace(number);
          if (made)
            found->second = cells.CountPicture(number);
          AddCounts(found->second, 1, usage);
          continue;
        }
        // A cell cut by the picture's edge or a band's: its pixels inside, one by one.
        part.resize(std::size_t{rows.length} * columns.length);
        cells.DrawCell(number, columns.offset, rows.offset, columns.length, rows.length,
                       part.data(), columns.length);
        ValueCounts counted{};
        for (const std::uint8_t pixel : part)
          ++counted[ViewValue(pixel)];
        AddCounts(counted, 1, usage);
      }
    }
  }
};

namespace {

bool Meets(const SpritePiece& piece, std::int64_t x, std::int64_t y, std::uint32_t width,
           std::uint32_t height)
{
  return piece.X < x + width && piece.X + std::int64_t{piece.Columns} * 8 > x &&
         piece.Y < y + height && piece.Y + std::int64_t{piece.Rows} * 8 > y;
}

// The piece's pixel at picture (x, y) (inside the piece): a line's color with the priority bit,
// or PIXEL_TRANSPARENT.
inline std::uint8_t PiecePixel(const SpritePiece& piece, const TileSet& tiles, std::int64_t x,
                               std::int64_t y)
{
  std::int64_t in_x = x - piece.X;
  std::int64_t in_y = y - piece.Y;
  if (piece.FlipX)
    in_x = std::int64_t{piece.Columns} * 8 - 1 - in_x;
  if (piece.FlipY)
    in_y = std::int64_t{piece.Rows} * 8 - 1 - in_y;
  // The piece's tiles run down each column first.
  const auto tile = static_cast<std::uint16_t>(piece.Tile + (in_x / 8) * piece.Rows + in_y / 8);
  const std::uint8_t color = tiles.BankPixel(piece.Bank, tile, static_cast<unsigned>(in_x % 8),
                                             static_cast<unsigned>(in_y % 8));
  if (color == 0)
    return PIXEL_TRANSPARENT;
  return static_cast<std::uint8_t>(((piece.Line & 3u) * 16 + color) |
                                   (piece.High ? PIXEL_HIGH_PRIORITY : 0));
}

// A piece's opaque pixels over rectangle (x, y, width, height) of a sprite layer.
void DrawPiece(const SpritePiece& piece, const TileSet& tiles, std::int64_t x, std::int64_t y,
               std::uint32_t width, std::uint32_t height, std::uint8_t* out, std::size_t stride)
{
  const std::int64_t left = std::max<std::int64_t>(x, piece.X);
  const std::int64_t right =
      std::min<std::int64_t>(x + width, piece.X + std::int64_t{piece.Columns} * 8);
  const std::int64_t top = std::max<std::int64_t>(y, piece.Y);
  const std::int64_t bottom =
      std::min<std::int64_t>(y + height, piece.Y + std::int64_t{piece.Rows} * 8);
  const auto line = static_cast<std::uint8_t>((piece.Line & 3u) * 16);
  const std::uint8_t priority = piece.High ? PIXEL_HIGH_PRIORITY : std::uint8_t{0};
  const std::int64_t piece_width = std::int64_t{piece.Columns} * 8;
  const std::int64_t piece_height = std::int64_t{piece.Rows} * 8;
  for (std::int64_t py = top; py < bottom; ++py) {
    std::uint8_t* row = out + static_cast<std::size_t>(py - y) * stride;
    std::int64_t in_y = py - piece.Y;
    if (piece.FlipY)
      in_y = piece_height - 1 - in_y;
    // The piece's tiles run down each column first; a tile's row is looked up once.
    std::int64_t column = -1;
    const std::uint8_t* bytes = nullptr;
    for (std::int64_t px = left; px < right; ++px) {
      std::int64_t in_x = px - piece.X;
      if (piece.FlipX)
        in_x = piece_width - 1 - in_x;
      if (in_x / 8 != column) {
        column = in_x / 8;
        bytes = tiles.TileRow(
            piece.Bank, static_cast<std::uint16_t>(piece.Tile + column * piece.Rows + in_y / 8),
            static_cast<unsigned>(in_y % 8));
      }
      if (bytes == nullptr)
        continue;
      const std::uint8_t pair = bytes[(in_x % 8) / 2];
      const auto color = static_cast<std::uint8_t>(in_x % 2 == 0 ? pair >> 4 : pair & 15u);
      if (color != 0)
        row[px - x] = static_cast<std::uint8_t>((line + color) | priority);
    }
  }
}

// Columns of the sprites' layer go in blocks of this many: a row's blocks that no piece
// reaches compose from the planes alone.
constexpr std::uint32_t SPRITE_BLOCK = 64;

// The sprites' layer over rectangle (x, y, width, height): later pieces first, so that an
// earlier piece's opaque pixel covers a later one's. Only the blocks of SPRITE_BLOCK columns
// that pieces reach are written, each row's marked in `blocks` (`words` 64-bit words a row);
// the rest of the layer is left as it was.
void DrawSprites(const std::vector<SpritePiece>& sprites, const TileSet& tiles, std::int64_t x,
                 std::int64_t y, std::uint32_t width, std::uint32_t height, std::uint8_t* out,
                 std::size_t stride, std::uint64_t* blocks, std::size_t words)
{
  std::fill(blocks, blocks + std::size_t{height} * words, std::uint64_t{0});
  for (const SpritePiece& piece : sprites) {
    if (!Meets(piece, x, y, width, height))
      continue;
    const auto first = static_cast<std::uint32_t>(std::max<std::int64_t>(x, piece.X) - x);
    const auto last = static_cast<std::uint32_t>(
        std::min<std::int64_t>(x + width, piece.X + std::int64_t{piece.Columns} * 8) - x);
    const std::int64_t top = std::max<std::int64_t>(y, piece.Y);
    const std::int64_t bottom =
        std::min<std::int64_t>(y + height, piece.Y + std::int64_t{piece.Rows} * 8);
    for (std::int64_t py = top; py < bottom; ++py) {
      std::uint64_t* row = blocks + static_cast<std::size_t>(py - y) * words;
      for (std::uint32_t block = first / SPRITE_BLOCK; block <= (last - 1) / SPRITE_BLOCK; ++block)
        row[block / 64] |= std::uint64_t{1} << (block % 64);
    }
  }
  for (std::uint32_t row = 0; row < height; ++row)
    for (std::uint32_t block = 0; block * SPRITE_BLOCK < width; ++block)
      if ((blocks[row * words + block / 64] >> (block % 64)) & 1u)
        std::memset(out + row * stride + block * SPRITE_BLOCK, PIXEL_TRANSPARENT,
                    std::min(SPRITE_BLOCK, width - block * SPRITE_BLOCK));
  for (auto piece = sprites.rbegin(); piece != sprites.rend(); ++piece)
    if (Meets(*piece, x, y, width, height))
      DrawPiece(*piece, tiles, x, y, width, height, out, stride);
}

void SortRuns(PlanePlacement& place)
{
  std::stable_sort(place.Runs.begin(), place.Runs.end(),
                   [](const PlaneRun& a, const PlaneRun& b) { return a.Top < b.Top; });
}

bool SpritesMeet(const std::vector<SpritePiece>& sprites, std::int64_t x, std::int64_t y,
                 std::uint32_t width, std::uint32_t height)
{
  return std::any_of(sprites.begin(), sprites.end(),
                     [&](const SpritePiece& piece) { return Meets(piece, x, y, width, height); });
}

// Adds the sprites' layer's pixels, as drawn (an earlier piece's opaque pixel covering a later
// one's), to the bands' counts. A piece that no earlier piece meets counts from its tiles'
// color counts when it lies whole in one band of the picture; the others count pixel by pixel
// against the earlier pieces they meet.
void CountSprites(const std::vector<SpritePiece>& sprites, const TileSet& tiles,
                  std::uint32_t width, std::uint32_t height, const std::vector<ColorBand>& bands,
                  std::vector<CellUsage>& usage)
{
  constexpr std::int64_t BUCKET = 128; // pixels a side of the grid that finds earlier pieces
  const std::int64_t columns = (std::int64_t{width} + BUCKET - 1) / BUCKET;
  const std::int64_t rows = (std::int64_t{height} + BUCKET - 1) / BUCKET;
  std::vector<std::vector<std::uint32_t>> buckets(static_cast<std::size_t>(columns * rows));
  std::vector<std::uint32_t> seen(sprites.size(), 0);
  std::vector<std::uint32_t> earlier;
  const auto band_of = [&bands](std::int64_t row) {
    std::size_t band = 0;
    while (band + 1 < bands.size() && bands[band + 1].Top <= row)
      ++band;
    return band;
  };
  for (std::uint32_t index = 0; index < sprites.size(); ++index) {
    const SpritePiece& piece = sprites[index];
    const std::int64_t left = std::max<std::int64_t>(0, piece.X);
    const std::int64_t right =
        std::min<std::int64_t>(width, piece.X + std::int64_t{piece.Columns} * 8);
    const std::int64_t top = std::max<std::int64_t>(0, piece.Y);
    const std::int64_t bottom =
        std::min<std::int64_t>(height, piece.Y + std::int64_t{piece.Rows} * 8);
    if (left >= right || top >= bottom)
      continue;
    // The earlier pieces it meets, each once.
    earlier.clear();
    for (std::int64_t by = top / BUCKET; by <= (bottom - 1) / BUCKET; ++by)
      for (std::int64_t bx = left / BUCKET; bx <= (right - 1) / BUCKET; ++bx) {
        std::vector<std::uint32_t>& bucket = buckets[static_cast<std::size_t>(by * columns + bx)];
        for (const std::uint32_t other : bucket)
          if (seen[other] != index + 1 &&
              Meets(sprites[other], left, top, static_cast<std::uint32_t>(right - left),
                    static_cast<std::uint32_t>(bottom - top))) {
            seen[other] = index + 1;
            earlier.push_back(other);
          }
        bucket.push_back(index);
      }
    const bool whole = left == piece.X && top == piece.Y &&
                       right == piece.X + std::int64_t{piece.Columns} * 8 &&
                       bottom == piece.Y + std::int64_t{piece.Rows} * 8;
    const std::size_t band = band_of(top);
    if (earlier.empty() && whole && band == band_of(bottom - 1)) {
      const std::size_t line = (piece.Line & 3u) * 16;
      for (std::uint32_t k = 0; k < std::uint32_t{piece.Columns} * piece.Rows; ++k) {
        const std::array<std::uint8_t, 16>& counts =
            tiles.BankColorCounts(piece.Bank, static_cast<std::uint16_t>(piece.Tile + k));
        for (std::size_t color = 1; color < 16; ++color)
          usage[band].Sprites[line + color] += counts[color];
      }
      continue;
    }
    for (std::int64_t py = top; py < bottom; ++py) {
      std::array<std::uint64_t, 64>& counts = usage[band_of(py)].Sprites;
      for (std::int64_t px = left; px < right; ++px) {
        const std::uint8_t value = PiecePixel(piece, tiles, px, py);
        if (value == PIXEL_TRANSPARENT)
          continue;
        const bool covered = std::any_of(earlier.begin(), earlier.end(), [&](std::uint32_t other) {
          return Meets(sprites[other], px, py, 1, 1) &&
                 PiecePixel(sprites[other], tiles, px, py) != PIXEL_TRANSPARENT;
        });
        if (!covered)
          ++counts[value & VALUE_MASK];
      }
    }
  }
}

} // namespace

LevelScene::LevelScene(SceneParts parts) : m_parts(std::move(parts))
{
  std::stable_sort(m_parts.Bands.begin(), m_parts.Bands.end(),
                   [](const ColorBand& a, const ColorBand& b) { return a.Top < b.Top; });
  if (m_parts.Bands.empty())
    m_parts.Bands.push_back({});
  m_parts.Bands.front().Top = 0;
  for (PlanePlacement* place : {&m_parts.ForegroundPlace, &m_parts.BackgroundPlace})
    SortRuns(*place);
  if (m_parts.Foreground)
    m_foreground.reset(new Plane{*m_parts.Foreground, m_parts.ForegroundPlace, {}, {}, {}, {}});
  if (m_parts.Background)
    m_background.reset(new Plane{*m_parts.Background, m_parts.BackgroundPlace, {}, {}, {}, {}});
}

LevelScene::~LevelScene() = default;

std::size_t LevelScene::BandOfRow(std::uint32_t y) const
{
  const auto after =
      std::upper_bound(m_parts.Bands.begin(), m_parts.Bands.end(), y,
                       [](std::uint32_t row, const ColorBand& band) { return row < band.Top; });
  return static_cast<std::size_t>(after - m_parts.Bands.begin()) - 1;
}

void LevelScene::PlaceBackground(const PlanePlacement& place)
{
  m_parts.BackgroundPlace = place;
  SortRuns(m_parts.BackgroundPlace);
  if (m_background)
    m_background->place = m_parts.BackgroundPlace;
  m_usage.clear();
}

void LevelScene::ComposeView(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                             std::uint32_t height, ViewLayers layers, std::span<std::uint8_t> out,
                             std::size_t out_stride) const
{
  if (x >= Width() || y >= Height())
    return;
  width = std::min(width, Width() - x);
  height = std::min(height, Height() - y);
  if (width == 0 || height == 0 || out_stride < width ||
      out.size() < (std::size_t{height} - 1) * out_stride + width)
    return;
  // The first plane shown is drawn straight into `out`, a second one beside it.
  Plane* first = layers.Planes == PlaneView::Background ? m_background.get() : m_foreground.get();
  Plane* second = layers.Planes == PlaneView::Both ? m_background.get() : nullptr;
  if (layers.Planes == PlaneView::Both && first == nullptr)
    std::swap(first, second);
  const bool sprites =
      layers.Sprites && SpritesMeet(m_parts.Sprites, x, y, width, height) && m_parts.SpriteTiles;

  const std::uint32_t strip =
      static_cast<std::uint32_t>(std::clamp<std::size_t>(STRIP_PIXELS / width, 1, height));
  m_scratch.resize(2 * std::size_t{strip} * width);
  const std::size_t words = (width + SPRITE_BLOCK * 64 - 1) / (SPRITE_BLOCK * 64);
  m_blocks.resize(std::size_t{strip} * words);
  std::uint8_t* behind = m_scratch.data();
  std::uint8_t* sprite_layer = behind + std::size_t{strip} * width;
  const auto& pairs = PlanePairs().value;
  const auto& pair_high = PlanePairs().high;
  for (std::uint32_t done = 0; done < height; done += strip) {
    const std::uint32_t rows = std::min(strip, height - done);
    std::uint8_t* target = out.data() + std::size_t{done} * out_stride;
    if (first != nullptr)
      first->Draw(x, y + done, width, rows, target, out_stride);
    else
      FillRows(target, out_stride, width, rows, PIXEL_TRANSPARENT);
    if (second != nullptr)
      second->Draw(x, y + done, width, rows, behind, width);
    if (sprites)
      DrawSprites(m_parts.Sprites, *m_parts.SpriteTiles, x, std::int64_t{y} + done, width, rows,
                  sprite_layer, width, m_blocks.data(), words);
    if (second == nullptr) // one plane: transparent behind it
      FillRows(behind, width, width, rows, PIXEL_TRANSPARENT);
    for (std::uint32_t row = 0; row < rows; ++row) {
      std::uint8_t* pixels = target + row * out_stride;
      const std::uint8_t* back = behind + std::size_t{row} * width;
      const std::uint8_t* front = sprite_layer + std::size_t{row} * width;
      // Back to front: the second plane (the background), the first, the sprites. With one
      // plane only, its place among the three keeps the same order against the sprites.
      // Where no sprite reaches, the planes' pair decides alone.
      const std::uint64_t* row_blocks = m_blocks.data() + std::size_t{row} * words;
      for (std::uint32_t start = 0; start < width; start += SPRITE_BLOCK) {
        const std::uint32_t end = std::min(width, start + SPRITE_BLOCK);
        const std::uint32_t block = start / SPRITE_BLOCK;
        if (!sprites || ((row_blocks[block / 64] >> (block % 64)) & 1u) == 0) {
          for (std::uint32_t i = start; i < end; ++i)
            pixels[i] = pairs[std::size_t{back[i]} << 8 | pixels[i]];
          continue;
        }
        for (std::uint32_t i = start; i < end; ++i) {
          const std::size_t pair = std::size_t{back[i]} << 8 | pixels[i];
          const std::uint8_t sprite = front[i];
          pixels[i] = Opaque(sprite) && (High(sprite) || !pair_high[pair]) ? ViewValue(sprite)
                                                                           : pairs[pair];
        }
      }
    }
  }
}

ScenePixel LevelScene::PixelAt(std::uint32_t x, std::uint32_t y, ViewLayers layers) const
{
  ScenePixel pixel;
  if (x >= Width() || y >= Height())
    return pixel;
  pixel.Band = BandOfRow(y);
  std::uint8_t layered[3] = {PIXEL_TRANSPARENT, PIXEL_TRANSPARENT, PIXEL_TRANSPARENT};
  if (m_background && layers.Planes != PlaneView::Foreground)
    layered[0] = m_background->PixelAt(x, y);
  if (m_foreground && layers.Planes != PlaneView::Background)
    layered[1] = m_foreground->PixelAt(x, y);
  std::int64_t object = -1;
  if (layers.Sprites && m_parts.SpriteTiles) {
    // The first piece with an opaque pixel here is the one in front.
    for (const SpritePiece& piece : m_parts.Sprites) {
      if (!Meets(piece, x, y, 1, 1))
        continue;
      const std::uint8_t value = PiecePixel(piece, *m_parts.SpriteTiles, x, y);
      if (Opaque(value)) {
        layered[2] = value;
        object = piece.Object;
        break;
      }
    }
  }
  int shown = -1;
  pixel.Value = Front(layered, 3, shown);
  constexpr PixelLayer LAYERS[] = {PixelLayer::Background, PixelLayer::Foreground,
                                   PixelLayer::Sprite};
  pixel.Layer = shown < 0 ? PixelLayer::Backdrop : LAYERS[shown];
  if (pixel.Layer == PixelLayer::Sprite)
    pixel.Object = object;
  return pixel;
}

const std::vector<CellUsage>& LevelScene::CountUsage() const
{
  if (!m_usage.empty())
    return m_usage;
  std::vector<CellUsage> usage(m_parts.Bands.size());
  for (std::size_t band = 0; band < usage.size(); ++band) {
    const std::uint32_t top = std::min(m_parts.Bands[band].Top, Height());
    const std::uint32_t bottom =
        band + 1 < usage.size() ? std::min(m_parts.Bands[band + 1].Top, Height()) : Height();
    if (m_foreground)
      m_foreground->Count(Width(), top, bottom, usage[band].Foreground);
    if (m_background)
      m_background->Count(Width(), top, bottom, usage[band].Background);
  }
  if (!m_parts.Sprites.empty() && m_parts.SpriteTiles)
    CountSprites(m_parts.Sprites, *m_parts.SpriteTiles, Width(), Height(), m_parts.Bands, usage);
  m_usage = std::move(usage);
  return m_usage;
}

// -------------------------------------------------------------------------------------------
// Regions

RegionCache::RegionCache(std::shared_ptr<const LevelScene> scene, std::size_t capacity)
    : m_scene(std::move(scene)), m_capacity(std::max<std::size_t>(capacity, 1))
{
  if (m_scene) {
    m_columns = (m_scene->Width() + REGION_SIZE - 1) / REGION_SIZE;
    m_rows = (m_scene->Height() + REGION_SIZE - 1) / REGION_SIZE;
  }
}

std::size_t RegionCache::Find(std::uint32_t column, std::uint32_t row, ViewLayers layers) const
{
  std::size_t at = 0;
  while (at < m_entries.size() && !(m_entries[at].column == column && m_entries[at].row == row &&
                                    m_entries[at].layers == layers))
    ++at;
  return at;
}

bool RegionCache::Has(std::uint32_t column, std::uint32_t row, ViewLayers layers) const
{
  return Find(column, row, layers) < m_entries.size();
}

const std::uint8_t* RegionCache::Region(std::uint32_t column, std::uint32_t row, ViewLayers layers)
{
  if (column >= m_columns || row >= m_rows)
    return nullptr;
  if (const std::size_t kept = Find(column, row, layers); kept < m_entries.size()) {
    m_entries[kept].used = ++m_clock;
    return m_entries[kept].pixels.data();
  }
  Entry* entry = nullptr;
  if (m_entries.size() < m_capacity) {
    entry = &m_entries.emplace_back();
    entry->pixels.resize(std::size_t{REGION_SIZE} * REGION_SIZE);
  } else {
    // The least recently used one makes room; its bytes are reused.
    entry = &*std::min_element(m_entries.begin(), m_entries.end(),
                               [](const Entry& a, const Entry& b) { return a.used < b.used; });
  }
  entry->column = column;
  entry->row = row;
  entry->layers = layers;
  entry->used = ++m_clock;
  m_scene->ComposeView(column * REGION_SIZE, row * REGION_SIZE, REGION_SIZE, REGION_SIZE, layers,
                       entry->pixels, REGION_SIZE);
  ++m_drawn;
  return entry->pixels.data();
}

// -------------------------------------------------------------------------------------------
// Colors

void Recolor(std::span<const std::uint8_t> values, std::size_t values_stride, std::uint32_t top,
             std::uint32_t width, std::uint32_t height, std::span<const BandColors> bands,
             std::uint32_t* out, std::size_t out_stride)
{
  if (width == 0 || height == 0 || out == nullptr || bands.empty() || values_stride < width ||
      values.size() < (std::size_t{height} - 1) * values_stride + width)
    return;
  std::size_t band = bands.size();
  std::array<std::uint32_t, 256> lut{};
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint32_t y = top + row;
    std::size_t wanted = 0;
    while (wanted + 1 < bands.size() && bands[wanted + 1].Top <= y)
      ++wanted;
    if (wanted != band) {
      band = wanted;
      // Every byte value has a color, so a layer's pixel (priority bit set) or a stray value
      // never reads outside the table: values past the backdrop fold onto their cell.
      const ViewColors& colors = bands[band].Colors;
      for (std::size_t value = 0; value < lut.size(); ++value)
        lut[value] = colors[ViewValue(static_cast<std::uint8_t>(value))];
    }
    const std::uint8_t* source = values.data() + std::size_t{row} * values_stride;
    std::uint32_t* target = out + std::size_t{row} * out_stride;
    for (std::uint32_t i = 0; i < width; ++i)
      target[i] = lut[source[i]];
  }
}
