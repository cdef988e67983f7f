// Screens built as the games build them: art into video memory, plane maps into the planes'
// name tables at their cells, each plane scrolled and wrapping; and sheets of tiles. Checked
// pixel for pixel against a drawing of the same planes made here, one pixel at a time.

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "level/level_reader.h"
#include "level/screen_builder.h"
#include "tests/support/level_streams.h"

namespace {

constexpr std::uint16_t TILES = 6;

// Tile k's pixel (x, y): a color 0-15 that differs across tiles, rows and columns, 0 included.
std::uint8_t TileColor(std::uint32_t tile, std::uint32_t x, std::uint32_t y)
{
  return static_cast<std::uint8_t>((tile * 5 + x * 3 + y * 7) % 16);
}

std::vector<std::uint8_t> Art()
{
  std::vector<std::uint8_t> bytes(TILES * 32);
  for (std::uint32_t tile = 0; tile < TILES; ++tile)
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; x += 2)
        bytes[tile * 32 + y * 4 + x / 2] =
            static_cast<std::uint8_t>(TileColor(tile, x, y) << 4 | TileColor(tile, x + 1, y));
  return bytes;
}

struct Plane
{
  std::uint32_t columns = 64, rows = 32;
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(64 * 32, 0);
  std::int32_t x = 0, y = 0;
};

// The plane's pixel value at picture pixel (px, py): as the console shows it, tile by tile.
std::uint8_t PixelOf(const Plane& plane, std::uint32_t first_tile, std::int32_t px, std::int32_t py)
{
  const auto wrap = [](std::int64_t v, std::int64_t size) {
    return static_cast<std::uint32_t>(((v % size) + size) % size);
  };
  const std::uint32_t x = wrap(px + plane.x, plane.columns * 8);
  const std::uint32_t y = wrap(py + plane.y, plane.rows * 8);
  const std::uint16_t word = plane.words[(y / 8) * plane.columns + x / 8];
  std::uint32_t tx = x % 8, ty = y % 8;
  if (word & 0x800)
    tx = 7 - tx;
  if (word & 0x1000)
    ty = 7 - ty;
  const std::uint32_t tile = word & 0x7FFu;
  const std::uint8_t color =
      tile >= first_tile && tile < first_tile + TILES ? TileColor(tile - first_tile, tx, ty) : 0;
  if (color == 0)
    return PIXEL_TRANSPARENT;
  return static_cast<std::uint8_t>((((word >> 13) & 3u) * 16 + color) |
                                   ((word & 0x8000) ? PIXEL_HIGH_PRIORITY : 0));
}

TEST(ScreenBuilder, PlaneMapsLandAtTheirCellsAndScrollWrappingAsOnTheConsole)
{
  constexpr std::uint16_t FIRST_TILE = 0x40;
  std::vector<std::uint8_t> image(0x10000, 0);
  const std::vector<std::uint8_t> art = EncodeNemesis(Art());
  std::copy(art.begin(), art.end(), image.begin() + 0x1000);
  // An Enigma map of 4 x 3 cells: tiles, flips, lines and priority, decoded with a start word
  // that puts line 2 and the art's first tile on every word.
  const std::vector<std::uint16_t> map = {0,      1,      2,      3,      0x0804, 0x1005,
                                          0x1801, 0x8002, 0x0003, 0x4004, 0x2005, 0x0000};
  const std::vector<std::uint8_t> enigma = EncodeEnigma(map);
  std::copy(enigma.begin(), enigma.end(), image.begin() + 0x3000);
  // A plain map of 2 x 2 words for the background, to which the game adds the art's tile.
  const std::vector<std::uint8_t> plain =
      BytesOfWords(std::vector<std::uint16_t>{0x6000 | 1, 0x6000 | 2, 0x6800 | 3, 0x7000 | 0});
  std::copy(plain.begin(), plain.end(), image.begin() + 0x4000);

  const Reader in(image);
  DecodeCache cache;
  ScreenBuilder screen(in, cache, 1);
  screen.Art(DecodeCache::Format::Nemesis, 0x1000, FIRST_TILE, "art");
  screen.EnigmaMap(ScreenPlane::Foreground, 0x3000, 0x2000 | FIRST_TILE, 62, 1, 4, 3, "map");
  screen.PlainMap(ScreenPlane::Background, 0x4000, FIRST_TILE, 5, 30, 2, 2, "plain map");
  screen.Scroll(ScreenPlane::Foreground, -12, 5);
  screen.Scroll(ScreenPlane::Background, 37, 250);
  SceneParts parts = screen.Finish();
  parts.Bands = {ColorBand{}};
  const LevelScene scene(std::move(parts));

  Plane a, b;
  a.x = -12;
  a.y = 5;
  b.x = 37;
  b.y = 250;
  for (std::uint32_t k = 0; k < map.size(); ++k) // from cell (62, 1): columns 62, 63, 0, 1
    a.words[(1 + k / 4) * 64 + (62 + k % 4) % 64] =
        static_cast<std::uint16_t>(map[k] + (0x2000 | FIRST_TILE));
  const std::array<std::uint16_t, 4> plain_words = {0x6001, 0x6002, 0x6803, 0x7000};
  for (std::uint32_t k = 0; k < 4; ++k) // from cell (5, 30): rows 30 and 31
    b.words[(30 + k / 2) * 64 + 5 + k % 2] =
        static_cast<std::uint16_t>(plain_words[k] + FIRST_TILE);

  ASSERT_EQ(scene.Width(), START_VIEW_WIDTH);
  ASSERT_EQ(scene.Height(), START_VIEW_HEIGHT);
  std::vector<std::uint8_t> view(START_VIEW_WIDTH * START_VIEW_HEIGHT);
  scene.ComposeView(0, 0, START_VIEW_WIDTH, START_VIEW_HEIGHT, {}, view, START_VIEW_WIDTH);
  std::size_t mismatches = 0;
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(START_VIEW_HEIGHT); ++y)
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(START_VIEW_WIDTH); ++x) {
      const std::uint8_t fg = PixelOf(a, FIRST_TILE, x, y);
      const std::uint8_t bg = PixelOf(b, FIRST_TILE, x, y);
      // Background low, foreground low, background high, foreground high.
      std::uint8_t want = PIXEL_TRANSPARENT;
      for (const std::uint8_t pixel : {bg, fg})
        if ((pixel & 0x7F) != PIXEL_TRANSPARENT && !(pixel & PIXEL_HIGH_PRIORITY))
          want = pixel & 0x7F;
      for (const std::uint8_t pixel : {bg, fg})
        if ((pixel & 0x7F) != PIXEL_TRANSPARENT && (pixel & PIXEL_HIGH_PRIORITY))
          want = pixel & 0x7F;
      if (view[static_cast<std::size_t>(y) * START_VIEW_WIDTH + static_cast<std::size_t>(x)] !=
          want)
        ++mismatches;
    }
  EXPECT_EQ(mismatches, 0u);
  // Both maps are somewhere in view: the scroll brought them there.
  EXPECT_NE(std::count(view.begin(), view.end(), PIXEL_TRANSPARENT),
            static_cast<std::ptrdiff_t>(view.size()));
}

TEST(ScreenBuilder, AMapOutsideTheImageOrCutShortIsAFailureNamingIt)
{
  const std::vector<std::uint8_t> image(0x100, 0);
  const Reader in(image);
  DecodeCache cache;
  ScreenBuilder screen(in, cache, 1);
  try {
    screen.PlainMap(ScreenPlane::Foreground, 0xF0, 0, 0, 0, 40, 28, "title map");
    FAIL() << "a map past the end was read";
  } catch (const LevelFailure& failure) {
    EXPECT_NE(failure.reason.find("title map"), std::string::npos) << failure.reason;
  }
  EXPECT_THROW(screen.EnigmaMap(ScreenPlane::Foreground, 0x400, 0, 0, 0, 4, 4, "map"),
               LevelFailure);
}

TEST(TileSheet, TilesRunAlongTheRowsInTheirLineAndEmptyCellsStayEmpty)
{
  std::vector<std::uint8_t> vram(0x10000, 0);
  const std::vector<std::uint8_t> art = Art();
  std::copy(art.begin(), art.end(), vram.begin() + 0x300 * 32);
  SceneParts parts = TileSheet(vram, 0x300, 5, 2, 2);
  parts.Bands = {ColorBand{}};
  const LevelScene scene(std::move(parts));
  EXPECT_EQ(scene.Width(), START_VIEW_WIDTH);
  EXPECT_EQ(scene.Height(), START_VIEW_HEIGHT);
  for (std::uint32_t k = 0; k < 6; ++k)
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t color = k < 5 ? TileColor(k, x, y) : 0;
        const std::uint8_t want =
            color == 0 ? PIXEL_TRANSPARENT : static_cast<std::uint8_t>(32 + color);
        EXPECT_EQ(scene.PixelAt((k % 2) * 8 + x, (k / 2) * 8 + y, {}).Value, want)
            << "tile " << k << " pixel " << x << ", " << y;
      }
}

} // namespace
