// The scene on pictures made up pixel by pixel: the layers compose in the console's order,
// sprites cover each other front to back and name their objects, planes stand where they are
// placed and wrap, counts are exact per band and per layer, recoloring follows the bands, a
// name table draws its tiles, and a bounded cache of regions gives back what it drew.

#include <gtest/gtest.h>
#include <string>

#include "level/level_scene.h"
#include "tests/support/pixel_plane.h"

namespace {

constexpr std::uint8_t T = PIXEL_TRANSPARENT;
constexpr std::uint8_t H = PIXEL_HIGH_PRIORITY;

// Video memory whose tile k (1-15) is color k all over, and tile 16 color 3 with a transparent
// left half.
std::shared_ptr<const TileSet> SolidTiles()
{
  std::vector<std::uint8_t> vram(32 * 17, 0);
  for (std::size_t tile = 1; tile < 16; ++tile)
    for (std::size_t i = 0; i < 32; ++i)
      vram[tile * 32 + i] = static_cast<std::uint8_t>(tile << 4 | tile);
  for (std::size_t row = 0; row < 8; ++row)
    for (std::size_t i = 2; i < 4; ++i)
      vram[16 * 32 + row * 4 + i] = 0x33;
  return std::make_shared<const TileSet>(vram);
}

// A sprite piece of one tile showing `value` (line * 16 + color, with the priority bit).
SpritePiece SolidPiece(std::int32_t x, std::int32_t y, std::uint8_t value, std::uint32_t object)
{
  SpritePiece piece;
  piece.X = x;
  piece.Y = y;
  piece.Tile = value & 15u;
  piece.Line = static_cast<std::uint8_t>((value & 0x3Fu) / 16);
  piece.High = (value & H) != 0;
  piece.Object = object;
  return piece;
}

std::vector<std::uint8_t> Compose(const LevelScene& scene, ViewLayers layers)
{
  std::vector<std::uint8_t> view(std::size_t{scene.Width()} * scene.Height(), 0xEE);
  scene.ComposeView(0, 0, scene.Width(), scene.Height(), layers, view, scene.Width());
  return view;
}

// One 8x8 square per case: a background and a foreground pixel, maybe a sprite's.
struct LayerCase
{
  std::uint8_t bg, fg;
  int sprite; // a value with its priority bit, or -1 for none
  std::uint8_t planes, all;
  PixelLayer shown; // with the sprites
};

const LayerCase LAYER_CASES[] = {
    {20, 5, -1, 5, 5, PixelLayer::Foreground},          // foreground low over background low
    {20 | H, 5, -1, 20, 20, PixelLayer::Background},    // background high over foreground low
    {20 | H, 5 | H, -1, 5, 5, PixelLayer::Foreground},  // foreground high over background high
    {20, T, -1, 20, 20, PixelLayer::Background},        // transparent shows what is behind
    {20, T | H, -1, 20, 20, PixelLayer::Background},    // a transparent high pixel hides nothing
    {T | H, T, -1, T, T, PixelLayer::Backdrop},         // nothing: the backdrop
    {20, 33 | H, -1, 33, 33, PixelLayer::Foreground},   // foreground high over background low
    {20, 5, 49, 5, 49, PixelLayer::Sprite},             // a low sprite over both low planes
    {20, 5 | H, 49, 5, 5, PixelLayer::Foreground},      // a high plane over a low sprite
    {20 | H, 5, 49, 20, 20, PixelLayer::Background},    // even the background
    {20 | H, 5 | H, 50 | H, 5, 50, PixelLayer::Sprite}, // a high sprite over everything
    {T, T, 18, T, 18, PixelLayer::Sprite},              // a sprite over the backdrop
};

TEST(LevelScene, LayersComposeInTheConsolesOrder)
{
  const std::uint32_t width = 8 * static_cast<std::uint32_t>(std::size(LAYER_CASES));
  std::vector<std::uint8_t> fg(std::size_t{width} * 8);
  std::vector<std::uint8_t> bg(fg.size());
  SceneParts parts;
  for (std::size_t k = 0; k < std::size(LAYER_CASES); ++k) {
    const LayerCase& c = LAYER_CASES[k];
    for (std::size_t y = 0; y < 8; ++y)
      for (std::size_t x = 0; x < 8; ++x) {
        fg[y * width + k * 8 + x] = c.fg;
        bg[y * width + k * 8 + x] = c.bg;
      }
    if (c.sprite >= 0)
      parts.Sprites.push_back(SolidPiece(static_cast<std::int32_t>(k * 8), 0,
                                         static_cast<std::uint8_t>(c.sprite),
                                         static_cast<std::uint32_t>(k)));
  }
  parts.Width = width;
  parts.Height = 8;
  parts.Foreground = std::make_unique<PixelPlane>(fg, width, 8);
  parts.Background = std::make_unique<PixelPlane>(bg, width, 8);
  parts.SpriteTiles = SolidTiles();
  const LevelScene scene(std::move(parts));

  const std::vector<std::uint8_t> all = Compose(scene, {PlaneView::Both, true});
  const std::vector<std::uint8_t> planes = Compose(scene, {PlaneView::Both, false});
  const std::vector<std::uint8_t> fg_only = Compose(scene, {PlaneView::Foreground, false});
  const std::vector<std::uint8_t> bg_only = Compose(scene, {PlaneView::Background, false});
  for (std::size_t k = 0; k < std::size(LAYER_CASES); ++k) {
    const LayerCase& c = LAYER_CASES[k];
    SCOPED_TRACE(k);
    const std::size_t at = 3 * width + k * 8 + 5;
    EXPECT_EQ(all[at], c.all);
    EXPECT_EQ(planes[at], c.planes);
    EXPECT_EQ(fg_only[at], c.fg & 0x7F);
    EXPECT_EQ(bg_only[at], c.bg & 0x7F);
    const ScenePixel pixel = scene.PixelAt(static_cast<std::uint32_t>(k * 8 + 5), 3, {});
    EXPECT_EQ(pixel.Value, c.all);
    EXPECT_EQ(pixel.Layer, c.shown);
    EXPECT_EQ(pixel.Object, c.shown == PixelLayer::Sprite ? static_cast<std::int64_t>(k) : -1);
  }
  // A foreground over sprites alone keeps the order too.
  EXPECT_EQ(Compose(scene, {PlaneView::Foreground, true})[8 * 8 + 3], 5);
  EXPECT_EQ(scene.PixelAt(width, 0, {}), ScenePixel{}); // outside: the backdrop
}

TEST(LevelScene, AnEarlierSpriteIsInFrontAndItsTilesRunDownColumns)
{
  SceneParts parts;
  parts.Width = 32;
  parts.Height = 24;
  parts.SpriteTiles = SolidTiles();
  // Object 7: a piece whose left half is transparent, in front of object 9's; object 9's piece
  // is 2 x 2 tiles (1, 2 down the first column, 3, 4 down the second), flipped across.
  SpritePiece front = SolidPiece(8, 0, 16 + 3, 7);
  front.Tile = 16;
  SpritePiece back = SolidPiece(0, 0, 1, 9);
  back.Columns = 2;
  back.Rows = 2;
  back.FlipX = true;
  parts.Sprites = {front, back};
  const LevelScene scene(std::move(parts));
  const std::vector<std::uint8_t> view = Compose(scene, {});
  const auto at = [&view](std::size_t x, std::size_t y) { return view[y * 32 + x]; };
  EXPECT_EQ(at(1, 1), 3);   // flipped: tile 3 on the left, top
  EXPECT_EQ(at(1, 9), 4);   // and 4 below it
  EXPECT_EQ(at(9, 1), 1);   // the front piece's transparent half shows tile 1 behind it
  EXPECT_EQ(at(13, 1), 19); // its opaque half covers it
  EXPECT_EQ(at(13, 9), 2);
  EXPECT_EQ(at(20, 1), T);
  EXPECT_EQ(scene.PixelAt(13, 1, {}).Object, 7);
  EXPECT_EQ(scene.PixelAt(9, 1, {}).Object, 9);
  EXPECT_EQ(scene.PixelAt(9, 1, {PlaneView::Both, false}).Layer, PixelLayer::Backdrop);

  // The sprites' layer counts as drawn: the covered half of tile 1 not at all.
  const CellUsage& usage = scene.CountUsage().at(0);
  EXPECT_EQ(usage.Sprites[1], 32u);
  EXPECT_EQ(usage.Sprites[3], 64u);
  EXPECT_EQ(usage.Sprites[19], 32u);
  EXPECT_EQ(usage.Sprites[2] + usage.Sprites[4], 128u);
}

// A picture whose every pixel follows from its place, with transparent and high pixels.
std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = (x * 7 + y * 13 + seed) % 71;
      pixels[std::size_t{y} * width + x] =
          static_cast<std::uint8_t>((v >= 64 ? T : v) | ((x + y + seed) % 5 == 0 ? H : 0));
    }
  return pixels;
}

TEST(LevelScene, CountsAreExactPerBandAndLayerWhereBandsAndEdgesCutCells)
{
  constexpr std::uint32_t W = 43;
  constexpr std::uint32_t HEIGHT = 37;
  const std::vector<std::uint8_t> fg = Pattern(W, HEIGHT, 1);
  const std::vector<std::uint8_t> bg = Pattern(W, HEIGHT, 4);
  SceneParts parts;
  parts.Width = W;
  parts.Height = HEIGHT;
  parts.Foreground = std::make_unique<PixelPlane>(fg, W, 8);
  parts.Background = std::make_unique<PixelPlane>(bg, W, 16);
  parts.Bands = {{0, {}}, {13, {}}, {29, {}}};
  const LevelScene scene(std::move(parts));
  const std::vector<CellUsage>& usage = scene.CountUsage();
  ASSERT_EQ(usage.size(), 3u);
  for (std::size_t band = 0; band < 3; ++band) {
    SCOPED_TRACE(band);
    const std::uint32_t top = band == 0 ? 0 : band == 1 ? 13 : 29;
    const std::uint32_t bottom = band == 0 ? 13 : band == 1 ? 29 : HEIGHT;
    CellUsage want;
    for (std::uint32_t y = top; y < bottom; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        if ((fg[y * W + x] & 0x7F) < 64)
          ++want.Foreground[fg[y * W + x] & 0x7F];
        if ((bg[y * W + x] & 0x7F) < 64)
          ++want.Background[bg[y * W + x] & 0x7F];
      }
    EXPECT_EQ(usage[band].Foreground, want.Foreground);
    EXPECT_EQ(usage[band].Background, want.Background);
    EXPECT_EQ(usage[band].Sprites, want.Sprites);
  }
  EXPECT_EQ(scene.BandOfRow(12), 0u);
  EXPECT_EQ(scene.BandOfRow(13), 1u);
  EXPECT_EQ(scene.BandOfRow(HEIGHT + 50), 2u);
}

TEST(LevelScene, APlaneStandsAtItsOffsetAndWrapsWhereItIsToldTo)
{
  constexpr std::uint32_t W = 40; // the plane, five cells across; the picture is larger
  constexpr std::uint32_t HEIGHT = 24;
  const std::vector<std::uint8_t> bg = Pattern(W, HEIGHT, 2);
  struct Case
  {
    PlanePlacement place;
  };
  const Case cases[] = {{{0, 0, false, false}},
                        {{13, -5, true, false}},
                        {{-21, 9, false, true}},
                        {{3, 50, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.place.OffsetX) + "," + std::to_string(c.place.OffsetY));
    SceneParts parts;
    parts.Width = 100;
    parts.Height = 61;
    parts.Background = std::make_unique<PixelPlane>(bg, W, 8);
    LevelScene scene(std::move(parts));
    scene.PlaceBackground(c.place);
    const std::vector<std::uint8_t> view = Compose(scene, {PlaneView::Background, false});
    std::array<std::uint64_t, 64> want{};
    int wrong = 0;
    for (std::int32_t y = 0; y < 61; ++y)
      for (std::int32_t x = 0; x < 100; ++x) {
        std::int32_t px = x + c.place.OffsetX;
        std::int32_t py = y + c.place.OffsetY;
        if (c.place.WrapX)
          px = (px % 40 + 40) % 40;
        if (c.place.WrapY)
          py = (py % 24 + 24) % 24;
        const bool inside = px >= 0 && px < 40 && py >= 0 && py < 24;
        const std::uint8_t pixel = inside ? bg[static_cast<std::size_t>(py * 40 + px)] : T;
        wrong += view[static_cast<std::size_t>(y * 100 + x)] != (pixel & 0x7F) ? 1 : 0;
        if ((pixel & 0x7F) < 64)
          ++want[pixel & 0x7F];
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(scene.CountUsage().at(0).Background, want);
  }
}

TEST(Recolor, ColorsARectangleThroughEachRowsBand)
{
  ViewColors low{};
  ViewColors deep{};
  for (std::size_t i = 0; i < low.size(); ++i) {
    low[i] = 0xFF000000u + static_cast<std::uint32_t>(i);
    deep[i] = 0xFF100000u + static_cast<std::uint32_t>(i);
  }
  const std::vector<BandColors> bands = {{0, low}, {11, deep}};
  const std::vector<std::uint8_t> values = {1, 2, 3, 4, 5, 6, 7, 8, T, 10, 11, 12 | H};
  // Rows 1 and 2 of a block of 4 x 3 that starts at picture row 9: rows 10 and 11.
  std::vector<std::uint32_t> out(6, 0);
  Recolor(std::span(values).subspan(4), 4, 10, 3, 2, bands, out.data(), 3);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF000005u, 0xFF000006u, 0xFF000007u, deep[T],
                                             0xFF10000Au, 0xFF10000Bu}));
  // A priority bit is no part of the color; too few values draw nothing.
  Recolor(std::span(values).subspan(11), 1, 0, 1, 1, bands, out.data(), 1);
  EXPECT_EQ(out[0], 0xFF00000Cu);
  out.assign(6, 0);
  Recolor(values, 4, 0, 4, 4, bands, out.data(), 4);
  EXPECT_EQ(out, std::vector<std::uint32_t>(6, 0));
}

TEST(NameTablePlane, DrawsEachWordsTileWithItsLineFlipsAndPriority)
{
  std::vector<std::uint8_t> vram(32 * 3, 0);
  for (std::size_t i = 0; i < 32; ++i) // tile 2: color 1 to 8 across each row
    vram[64 + i] = static_cast<std::uint8_t>(((i % 4) * 2 + 1) << 4 | ((i % 4) * 2 + 2));
  auto tiles = std::make_shared<const TileSet>(vram);
  // Tile 2 plain, then line 3 flipped across with priority; tile 0 is transparent.
  const std::vector<std::uint16_t> words = {2, 0x8000 | 2u << 13 | 0x0800 | 2, 0, 2};
  SceneParts parts;
  parts.Width = 16;
  parts.Height = 16;
  parts.Foreground = std::make_unique<NameTablePlane>(words, 2, tiles);
  const LevelScene scene(std::move(parts));
  const std::vector<std::uint8_t> view = Compose(scene, {});
  EXPECT_EQ(view[0], 1);
  EXPECT_EQ(view[7], 8);
  EXPECT_EQ(view[8], 32 + 8);
  EXPECT_EQ(view[15], 32 + 1);
  EXPECT_EQ(view[8 * 16], T);
  EXPECT_EQ(view[8 * 16 + 8], 1);
  EXPECT_EQ(scene.CountUsage().at(0).Foreground[32 + 4], 8u);
}

TEST(RegionCache, GivesBackTheSamePixelsAfterEviction)
{
  // 600 x 300: 3 x 2 regions, the last column and row cut short.
  const std::vector<std::uint8_t> fg = Pattern(600, 300, 3);
  const std::vector<std::uint8_t> bg = Pattern(600, 300, 6);
  std::shared_ptr<const LevelScene> scene = PixelScene(fg, bg, 600, 16);
  const std::vector<std::uint8_t> whole = Compose(*scene, {});
  RegionCache cache(scene, 2);
  EXPECT_EQ(cache.Columns(), 3u);
  EXPECT_EQ(cache.Rows(), 2u);
  EXPECT_EQ(cache.Region(3, 0, {}), nullptr);
  const auto same = [&](std::uint32_t column, std::uint32_t row, const std::uint8_t* region) {
    int wrong = 0;
    for (std::uint32_t y = 0; y < REGION_SIZE && row * REGION_SIZE + y < 300; ++y)
      for (std::uint32_t x = 0; x < REGION_SIZE && column * REGION_SIZE + x < 600; ++x)
        wrong += region[y * REGION_SIZE + x] !=
                         whole[(row * REGION_SIZE + y) * 600 + column * REGION_SIZE + x]
                     ? 1
                     : 0;
    return wrong;
  };
  for (std::uint32_t row = 0; row < 2; ++row)
    for (std::uint32_t column = 0; column < 3; ++column)
      EXPECT_EQ(same(column, row, cache.Region(column, row, {})), 0) << column << "," << row;
  EXPECT_EQ(cache.DrawnCount(), 6u);
  EXPECT_EQ(cache.KeptCount(), 2u);
  // The first region went long ago: drawn again, the same.
  EXPECT_FALSE(cache.Has(0, 0, {}));
  EXPECT_EQ(same(0, 0, cache.Region(0, 0, {})), 0);
  EXPECT_EQ(cache.DrawnCount(), 7u);
  // The one used last stays; another view of the same region is a region of its own.
  EXPECT_TRUE(cache.Has(0, 0, {}));
  EXPECT_TRUE(cache.Has(2, 1, {}));
  EXPECT_FALSE(cache.Has(1, 1, {}));
  EXPECT_FALSE(cache.Has(0, 0, {PlaneView::Foreground, true}));
  cache.Region(2, 1, {});
  EXPECT_EQ(cache.DrawnCount(), 7u);
}

} // namespace
