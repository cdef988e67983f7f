// Sonic 1's sprites on synthetic images of both releases: Sonic stands at the start, drawn from
// the tiles his cues bring, every object of the layout stands where its rule puts it, drawn
// from the art as the act starts or from the art the game loads later over it; the character
// entry shows Sonic in its colors; a pixel names its object, what the table does not know is
// listed, usage counts the sprites apart, and lists that do not read leave the planes drawn.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "level/act_sprites.h"
#include "level/level_picture.h"
#include "tests/support/level_images.h"
#include "tests/support/sprite_images.h"

namespace {

using namespace sonic1_sprites;

constexpr std::uint8_t T = PIXEL_TRANSPARENT;
constexpr std::int32_t START_X = 0x100; // the synthetic images' start
constexpr std::int32_t START_Y = 0x120;

// One sprite the game shows: pieces at a position, an art word, a flip, and where the tiles
// of its art come from (the art variant a tile holds and its tile in that art, or nothing).
struct Expected
{
  std::vector<MappingPiece> pieces;
  std::int32_t x, y;
  std::uint16_t art;
  bool flip_x;
  std::uint8_t priority;
  std::function<std::optional<std::pair<int, std::uint32_t>>(std::uint32_t)> tile;
};

std::function<std::optional<std::pair<int, std::uint32_t>>(std::uint32_t)>
ArtAt(int variant, std::uint32_t first)
{
  return [variant, first](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
    if (tile < first || tile >= first + ART_TILES)
      return std::nullopt;
    return std::make_pair(variant, tile - first);
  };
}

// What Sonic1SpriteImage's Green Hill act 1 shows, front to back.
std::vector<Expected> GreenHill1()
{
  const std::vector<std::vector<MappingPiece>> frames = Frames();
  std::vector<Expected> sprites;
  // Sonic's frame 1 from the eight tiles two runs of cues bring to tile 780: art tiles 2-6
  // and 10-12.
  const std::vector<MappingPiece> sonic = {{-8, -16, 2, 2, 0x0000}, {-8, 0, 2, 2, 0x0004}};
  sprites.push_back({sonic, START_X, START_Y, 0x0780, false, 2,
                     [](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
                       if (tile < 0x780 || tile >= 0x788)
                         return std::nullopt;
                       const std::uint32_t k = tile - 0x780;
                       return std::make_pair(SONIC_ART, k < 5 ? 2 + k : 5 + k);
                     }});
  for (std::int32_t k = 0; k < 3; ++k)
    sprites.push_back({frames[0], 0x100 + 16 * k, 0x100, 0x27B2, false, 2, ArtAt(RING_ART, 0x7B2)});
  sprites.push_back({frames[4], 0x180, 0x130, 0x0680, false, 3, ArtAt(MONITOR_ART, 0x680)});
  sprites.push_back({frames[0], 0x1C0, 0x128, 0x0400, true, 3, ArtAt(CRAB_ART, 0x400)});
  sprites.push_back({frames[0], 0x240, 0x120, 0x0680, false, 4, ArtAt(SIGNPOST_ART, 0x680)});
  sprites.push_back({frames[0], 0x2A0, 0x120, 0x049D, false, 4, ArtAt(PRISON_ART, 0x49D)});
  return sprites;
}

// The sprite's pixel at picture (x, y), or T; nothing when it reads a tile its art lacks.
std::optional<std::uint8_t> SpritePixel(const Expected& sprite, std::int32_t x, std::int32_t y)
{
  std::int32_t rx = x - sprite.x;
  const std::int32_t ry = y - sprite.y;
  if (sprite.flip_x)
    rx = -1 - rx;
  for (const MappingPiece& piece : sprite.pieces) {
    if (rx < piece.X || rx >= piece.X + piece.Columns * 8 || ry < piece.Y ||
        ry >= piece.Y + piece.Rows * 8)
      continue;
    const auto word = static_cast<std::uint16_t>(piece.Word + sprite.art);
    std::int32_t ix = rx - piece.X;
    std::int32_t iy = ry - piece.Y;
    if ((word & 0x0800) != 0)
      ix = piece.Columns * 8 - 1 - ix;
    const std::uint32_t tile =
        (word & 0x7FFu) + static_cast<std::uint32_t>(ix / 8 * piece.Rows + iy / 8);
    const auto art = sprite.tile(tile);
    if (!art)
      return std::nullopt;
    const std::uint8_t color =
        SpriteArtPixel(art->first, art->second, static_cast<std::uint32_t>(ix % 8),
                       static_cast<std::uint32_t>(iy % 8));
    if (color != 0)
      return static_cast<std::uint8_t>(((word >> 13) & 3) * 16 + color);
  }
  return T;
}

struct Act
{
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
  EntryView view;
};

Act GreenHillAct(int game, std::uint8_t entry = 5)
{
  Act act;
  act.bytes = Sonic1SpriteImage(game);
  act.store = SyntheticLevelStore(game, act.bytes.size());
  act.view = ViewsOfEntry(act.store, entry, nullptr).at(0);
  return act;
}

TEST(Sonic1Sprites, SonicAndEveryObjectStandWhereTheGamePutsThemInBothReleases)
{
  for (const int game : {1, 2}) {
    SCOPED_TRACE(game);
    const Act act = GreenHillAct(game);
    DecodeCache cache;
    LevelData data;
    ASSERT_EQ(LoadLevelData(act.bytes, act.store, act.view, cache, data), "");
    ActSprites sprites = LoadActSprites(act.bytes, act.store, act.view, cache, data, {0, 0});
    EXPECT_EQ(sprites.Problem, "");

    // Sonic first, then the layout's objects in its order.
    const std::vector<LayoutObject> layout = GreenHill1Layout();
    ASSERT_EQ(sprites.Objects.size(), layout.size() + 1);
    EXPECT_EQ(sprites.Objects[0].Name, "Sonic");
    EXPECT_TRUE(sprites.Objects[0].Character);
    EXPECT_EQ(sprites.Objects[0].X, START_X);
    const ObjectShown shown[] = {ObjectShown::Drawn,  ObjectShown::Drawn,  ObjectShown::Drawn,
                                 ObjectShown::Drawn,  ObjectShown::Drawn,  ObjectShown::Drawn,
                                 ObjectShown::Hidden, ObjectShown::Unknown};
    const char* names[] = {"Sonic",    "rings",          "monitor",         "Crabmeat",
                           "signpost", "prison capsule", "waterfall sound", ""};
    for (std::size_t i = 0; i < sprites.Objects.size(); ++i) {
      EXPECT_EQ(sprites.Objects[i].Shown, shown[i]) << i;
      EXPECT_EQ(sprites.Objects[i].Name, names[i]) << i;
      if (i > 0) {
        EXPECT_EQ(sprites.Objects[i].Id, layout[i - 1].Id);
        EXPECT_EQ(sprites.Objects[i].Y, layout[i - 1].Y);
      }
    }

    // The sprites alone, every pixel of the objects' part of the act, against a drawing from
    // the layout, the frames and the art each object's tiles hold.
    constexpr std::uint32_t W = 0x340;
    constexpr std::uint32_t H = 0x180;
    SceneParts parts;
    parts.Width = W;
    parts.Height = H;
    parts.SpriteTiles = sprites.Tiles;
    parts.Sprites = sprites.Pieces;
    parts.Objects = sprites.Objects;
    const LevelScene scene(std::move(parts));
    std::vector<std::uint8_t> view(std::size_t{W} * H);
    scene.ComposeView(0, 0, W, H, {}, view, W);
    const std::vector<Expected> expected = GreenHill1();
    int wrong = 0;
    int opaque = 0;
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        std::uint8_t want = T;
        for (const Expected& sprite : expected) {
          const std::optional<std::uint8_t> pixel =
              SpritePixel(sprite, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
          ASSERT_TRUE(pixel.has_value()) << "a tile outside the art at " << x << "," << y;
          if (*pixel != T) {
            want = *pixel;
            break;
          }
        }
        opaque += want != T ? 1 : 0;
        if (view[y * W + x] != want && ++wrong < 5)
          ADD_FAILURE() << x << "," << y << ": " << int{view[y * W + x]} << " not " << int{want};
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(opaque, 1000);
    // The signpost is drawn from its own art, not from the monitors' under it.
    EXPECT_GT(sprites.Tiles->Banks(), 1u);
  }
}

TEST(Sonic1Sprites, ACharacterEntryShowsSonicInItsColorsAndAPixelNamesItsObject)
{
  const Act act = GreenHillAct(1, 4);
  EXPECT_EQ(act.view.Lines[0].Entry, 4);
  const SceneResult opened = OpenView(act.bytes, act.store, act.view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  const ViewColors colors = ColorsOfLines(act.store, act.view.Lines);
  int sonic = 0;
  // Sonic's pixels: line 1, the character entry's colors, named "Sonic".
  for (std::uint32_t y = START_Y - 16; y < START_Y + 16; ++y)
    for (std::uint32_t x = START_X - 8; x < START_X + 8; ++x) {
      const ScenePixel pixel = scene.PixelAt(x, y, {});
      if (pixel.Layer != PixelLayer::Sprite)
        continue;
      ++sonic;
      EXPECT_LT(pixel.Value, 16);
      ASSERT_GE(pixel.Object, 0);
      EXPECT_EQ(scene.Objects().at(static_cast<std::size_t>(pixel.Object)).Name, "Sonic");
      const PaletteColor* cell =
          SlotCell(act.store, act.store.Entries[4].Slot, 1, pixel.Value % 16u);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(colors[pixel.Value], 0xFF000000u | (32u * cell->Red) << 16 |
                                         (32u * cell->Green) << 8 | 32u * cell->Blue);
    }
  EXPECT_GT(sonic, 100);
  // A Crabmeat's pixel names it (where the background's high tiles leave it in view); without
  // sprites the same place shows the planes.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (std::uint32_t y = 0x128 - 8; y < 0x128 + 8 && !seen; ++y)
    for (std::uint32_t x = 0x1C0 - 8; x < 0x1C0 + 8 && !seen; ++x)
      if (scene.PixelAt(x, y, {}).Layer == PixelLayer::Sprite)
        seen.emplace(x, y);
  ASSERT_TRUE(seen.has_value());
  const ScenePixel crab = scene.PixelAt(seen->first, seen->second, {});
  EXPECT_EQ(scene.Objects().at(static_cast<std::size_t>(crab.Object)).Name, "Crabmeat");
  EXPECT_NE(scene.PixelAt(seen->first, seen->second, {PlaneView::Both, false}).Layer,
            PixelLayer::Sprite);
  // The unknown object is listed with its place, and draws nothing.
  const auto unknown =
      std::find_if(scene.Objects().begin(), scene.Objects().end(),
                   [](const SceneObject& o) { return o.Shown == ObjectShown::Unknown; });
  ASSERT_NE(unknown, scene.Objects().end());
  EXPECT_EQ(unknown->Id, UNKNOWN_ID);
  EXPECT_EQ(unknown->X, 0x300);
  EXPECT_EQ(unknown->Y, 0x140);
  const auto index = static_cast<std::uint32_t>(unknown - scene.Objects().begin());
  for (const SpritePiece& piece : scene.Sprites())
    EXPECT_NE(piece.Object, index);
}

TEST(Sonic1Sprites, UsageCountsTheSpritesApartFromThePlanes)
{
  const Act act = GreenHillAct(2);
  const SceneResult opened = OpenView(act.bytes, act.store, act.view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  // The sprites' layer as drawn, counted pixel by pixel.
  std::array<std::uint64_t, 64> want{};
  for (std::uint32_t y = 0; y < scene.Height(); ++y)
    for (std::uint32_t x = 0; x < std::min<std::uint32_t>(scene.Width(), 0x340); ++x) {
      std::uint8_t value = T;
      for (const Expected& sprite : GreenHill1()) {
        value = SpritePixel(sprite, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))
                    .value_or(T);
        if (value != T)
          break;
      }
      if (value != T)
        ++want[value];
    }
  const CellUsage& usage = scene.CountUsage().at(0);
  EXPECT_EQ(usage.Sprites, want);
  std::uint64_t ring_line = 0;
  for (std::size_t color = 1; color < 16; ++color)
    ring_line += usage.Sprites[16 + color];
  EXPECT_GT(ring_line, 0u); // the rings' line 2
}

TEST(Sonic1Sprites, ListsThatDoNotReadLeaveThePlanesAndSayWhy)
{
  struct Case
  {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  // The main load cues' count, and Green Hill act 1's layout offset pointing at a list with no
  // end before the image's.
  const Case cases[] = {
      {"cues", 0, {0xFF, 0xFF}, "load-cue list 0"},
      {"layout", 0x6B000, {0xFF, 0xF0}, "object layout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Act act = GreenHillAct(1);
    std::size_t at = c.at;
    if (c.at == 0) // the first list's count word, through its offset
      at = 0x1D612 + std::size_t{act.bytes[0x1D612]} * 256 + act.bytes[0x1D613];
    std::copy(c.bytes.begin(), c.bytes.end(), act.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    if (c.at == 0x6B000)
      std::fill(act.bytes.begin() + 0x6B000 + 0xFFF0, act.bytes.end(), std::uint8_t{0});
    const SceneResult opened = OpenView(act.bytes, act.store, act.view);
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    EXPECT_NE(opened.Scene->SpriteProblem().find(c.says), std::string::npos)
        << opened.Scene->SpriteProblem();
    EXPECT_TRUE(opened.Scene->Sprites().empty());
    EXPECT_TRUE(opened.Scene->Objects().empty());
    EXPECT_GT(opened.Scene->CountUsage().at(0).Foreground[1] +
                  opened.Scene->CountUsage().at(0).Background[1],
              0u);
  }
}

} // namespace
