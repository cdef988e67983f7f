#include "level/screen_builder.h"

#include <algorithm>
#include <cstring>

#include "model/hex_text.h"

namespace {

constexpr std::size_t MAP_CAP = 0x8000; // the largest plane: 128 x 128 cells of two bytes

std::uint32_t Wrap(std::int64_t value, std::uint32_t size)
{
  const std::int64_t m = static_cast<std::int64_t>(size);
  return static_cast<std::uint32_t>(((value % m) + m) % m);
}

} // namespace

ScreenBuilder::ScreenBuilder(const Reader& in, DecodeCache& cache, std::uint8_t game,
                             std::uint32_t width, std::uint32_t height)
    : m_in(in), m_cache(cache), m_game(game), m_width(width), m_height(height), m_vram(VRAM_SIZE, 0)
{}

void ScreenBuilder::Art(DecodeCache::Format format, std::uint64_t address, std::uint16_t tile,
                        const char* what)
{
  ArtBytes(Decode(m_in, m_cache, format, Place(m_in, address, m_game, what), ART_CAP, what), tile);
}

void ScreenBuilder::PlainArt(std::uint64_t address, std::size_t bytes, std::uint16_t tile,
                             const char* what)
{
  const std::uint64_t from = Place(m_in, address, m_game, what);
  if (!m_in.Has(from, bytes))
    throw LevelFailure{std::string("the ") + what + " at " + HexText(from) +
                       " runs past the end of the image"};
  ArtBytes(m_in.Image().subspan(static_cast<std::size_t>(from), bytes), tile);
}

void ScreenBuilder::ArtBytes(std::span<const std::uint8_t> bytes, std::uint16_t tile)
{
  const std::size_t at = std::size_t{tile} * 32;
  if (at >= m_vram.size() || bytes.empty())
    return;
  std::memcpy(m_vram.data() + at, bytes.data(), std::min(bytes.size(), m_vram.size() - at));
}

void ScreenBuilder::PlaneSize(ScreenPlane which, std::uint32_t columns, std::uint32_t rows)
{
  Plane& plane = PlaneOf(which);
  plane.columns = std::clamp<std::uint32_t>(columns, 1, 128);
  plane.rows = std::clamp<std::uint32_t>(rows, 1, 128);
  plane.words.assign(std::size_t{plane.columns} * plane.rows, 0);
}

void ScreenBuilder::Put(Plane& plane, std::uint32_t column, std::uint32_t row, std::uint16_t word)
{
  plane.words[std::size_t{row % plane.rows} * plane.columns + column % plane.columns] = word;
}

void ScreenBuilder::EnigmaMap(ScreenPlane which, std::uint64_t address, std::uint16_t base,
                              std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                              std::uint32_t rows, const char* what)
{
  // Decoded once with no start word; the start word adds to every word the stream makes.
  const std::vector<std::uint8_t>& bytes =
      Decode(m_in, m_cache, DecodeCache::Format::Enigma, Place(m_in, address, m_game, what),
             MAP_CAP, what);
  Plane& plane = PlaneOf(which);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < columns; ++x) {
      const std::size_t at = (std::size_t{y} * columns + x) * 2;
      if (at + 1 >= bytes.size())
        return;
      Put(plane, column + x, row + y,
          static_cast<std::uint16_t>((bytes[at] << 8 | bytes[at + 1]) + base));
    }
  }
}

void ScreenBuilder::PlainMap(ScreenPlane which, std::uint64_t address, std::uint16_t add,
                             std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                             std::uint32_t rows, const char* what)
{
  const std::uint64_t from = Place(m_in, address, m_game, what);
  if (!m_in.Has(from, std::uint64_t{columns} * rows * 2))
    throw LevelFailure{std::string("the ") + what + " at " + HexText(from) +
                       " runs past the end of the image"};
  Plane& plane = PlaneOf(which);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < columns; ++x) {
      const std::uint16_t word = *m_in.Word(from + (std::uint64_t{y} * columns + x) * 2);
      Put(plane, column + x, row + y, static_cast<std::uint16_t>(word + add));
    }
  }
}

void ScreenBuilder::Words(ScreenPlane which, std::uint32_t column, std::uint32_t row,
                          std::uint32_t columns, std::span<const std::uint16_t> words)
{
  if (columns == 0)
    return;
  Plane& plane = PlaneOf(which);
  for (std::size_t k = 0; k < words.size(); ++k)
    Put(plane, column + static_cast<std::uint32_t>(k % columns),
        row + static_cast<std::uint32_t>(k / columns), words[k]);
}

void ScreenBuilder::Fill(ScreenPlane which, std::uint16_t word)
{
  Plane& plane = PlaneOf(which);
  std::fill(plane.words.begin(), plane.words.end(), word);
}

void ScreenBuilder::Scroll(ScreenPlane which, std::int32_t x, std::int32_t y)
{
  Plane& plane = PlaneOf(which);
  plane.x = x;
  plane.y = y;
}

SceneParts ScreenBuilder::Finish()
{
  SceneParts parts;
  parts.Width = m_width;
  parts.Height = m_height;
  auto tiles = std::make_shared<const TileSet>(m_vram);
  const auto place = [](const Plane& plane) {
    // Picture pixel (x, y) shows plane pixel (x + scroll, y + scroll), wrapped to the plane.
    return PlanePlacement{static_cast<std::int32_t>(Wrap(plane.x, plane.columns * 8)),
                          static_cast<std::int32_t>(Wrap(plane.y, plane.rows * 8)), true, true};
  };
  parts.Foreground = std::make_unique<NameTablePlane>(m_a.words, m_a.columns, tiles);
  parts.Background = std::make_unique<NameTablePlane>(m_b.words, m_b.columns, tiles);
  parts.ForegroundPlace = place(m_a);
  parts.BackgroundPlace = place(m_b);
  parts.SpriteTiles = std::move(tiles);
  return parts;
}

SceneParts TileSheet(std::span<const std::uint8_t> vram, std::uint16_t first, std::uint16_t count,
                     std::uint8_t line, std::uint32_t columns)
{
  columns = std::max<std::uint32_t>(columns, 1);
  // The sheet's own video memory: the tiles from tile 1 on, tile 0 blank for the cells after
  // the last tile.
  count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, TileSet::TILE_COUNT - 1));
  std::vector<std::uint8_t> sheet(VRAM_SIZE, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t from = std::size_t{(first + k) & 0x7FFu} * 32;
    if (from + 32 <= vram.size())
      std::memcpy(sheet.data() + (k + 1) * 32, vram.data() + from, 32);
  }
  const std::uint32_t rows =
      std::max<std::uint32_t>((std::uint32_t{count} + columns - 1) / columns, 1);
  std::vector<std::uint16_t> words(std::size_t{columns} * rows, 0);
  for (std::uint32_t k = 0; k < count; ++k)
    words[k] = static_cast<std::uint16_t>((k + 1) | std::uint32_t{line & 3u} << 13);
  SceneParts parts;
  parts.Width = std::max(columns * 8, START_VIEW_WIDTH);
  parts.Height = std::max(rows * 8, START_VIEW_HEIGHT);
  auto tiles = std::make_shared<const TileSet>(std::move(sheet));
  parts.Foreground = std::make_unique<NameTablePlane>(std::move(words), columns, tiles);
  parts.SpriteTiles = std::move(tiles);
  return parts;
}
