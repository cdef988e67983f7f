// Sonic 3 and Sonic & Knuckles sprites on synthetic images: the characters stand at the start
// (Sonic and Tails, Tails alone, Knuckles, Sonic alone where Tails' art is not in the image),
// the ring layout's rings and the layout's objects stand where the game puts them, drawn from
// the art the act's load cues, the spikes and springs list, the enemy art and the objects' own
// cues bring; what the table does not know is listed, and lists that do not read say why.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>

#include "level/act_sprites.h"
#include "level/level_picture.h"
#include "level/level_reader.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/sprite_images.h"

namespace {

using namespace sonic3k_sprites;

constexpr std::uint8_t T = PIXEL_TRANSPARENT;
constexpr std::int32_t START_X = 0x100;
constexpr std::int32_t START_Y = 0x120;

using TileSource = std::function<std::optional<std::pair<int, std::uint32_t>>(std::uint32_t)>;

// One sprite the game shows: pieces at a position, an art word, a flip, and where the tiles of
// its art come from (the art variant a tile holds and its tile in that art, or nothing).
struct Expected
{
  std::vector<MappingPiece> pieces;
  std::int32_t x, y;
  std::uint16_t art;
  bool flip_x;
  TileSource tile;
};

TileSource ArtAt(int variant, std::uint32_t first, std::uint32_t from = 0)
{
  return [=](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
    if (tile < first || tile >= first + ART_TILES)
      return std::nullopt;
    return std::make_pair(variant, from + tile - first);
  };
}

// Tiles `first` on as a frame's runs of cues fill them from `variant`.
TileSource CuedAt(int variant, std::uint32_t first, std::span<const DplcRequest> runs)
{
  std::vector<std::uint32_t> sources;
  for (const DplcRequest& run : runs)
    for (std::uint32_t k = 0; k < run.Count; ++k)
      sources.push_back(run.First + k);
  return [=](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
    if (tile < first || tile >= first + sources.size())
      return std::nullopt;
    return std::make_pair(variant, sources[tile - first]);
  };
}

// What Sonic3KSpriteImage's Hydrocity 1 shows in Sonic 3, front to back: the rings, Sonic,
// Tails and his tails, the monitor, the spring, the badniks.
std::vector<Expected> Hydrocity1()
{
  const std::vector<MappingPiece> frame = Frames()[0];
  std::vector<Expected> sprites;
  const std::vector<MappingPiece> ring = {{-8, -8, 2, 2, 0x26BC}};
  for (const auto& [x, y] : Hydrocity1Rings())
    sprites.push_back({ring, x, y, 0, false, ArtAt(RING_ART, RING_TILE)});
  sprites.push_back(
      {frame, START_X, START_Y, 0x0680, false, CuedAt(PLAYER_ART, 0x680, PLAYER_RUNS)});
  sprites.push_back(
      {frame, START_X - 0x20, START_Y + 4, 0x06A0, false, CuedAt(PLAYER_ART, 0x6A0, PLAYER_RUNS)});
  sprites.push_back(
      {frame, START_X - 0x20, START_Y + 4, 0x06B0, false, CuedAt(PLAYER_ART, 0x6B0, PLAYER_RUNS)});
  sprites.push_back({frame, 0x180, 0x130, 0x04C4, false, ArtAt(TEAM_ART, MONITOR_TILE)});
  sprites.push_back({frame, 0x1C0, 0x128, 0x04B4, true, ArtAt(SPRING_ART, 0x4B4, 0x20)});
  sprites.push_back({frame, 0x240, 0x120, 0x252A, false, ArtAt(ENEMY_ART, ENEMY_TILE)});
  sprites.push_back(
      {frame, 0x2A0, 0x128, 0x2500, false, CuedAt(RHINO_ART, RHINO_TILE, RHINO_RUNS)});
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
    const std::int32_t iy = ry - piece.Y;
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
  LevelData data;
};

// Hydrocity 1 of the sprite image, on level art of nothing but zeros.
Act Hydrocity(int game, bool lock_on = true)
{
  Act act;
  act.bytes = Sonic3KSpriteImage(game, lock_on);
  act.store = SyntheticLevelStore(game, act.bytes.size());
  act.view.Zone = 1;
  act.view.Slot = 2;
  act.data.Vram.assign(VRAM_SIZE, 0);
  act.data.StartX = START_X;
  act.data.StartY = START_Y;
  return act;
}

ActSprites Load(const Act& act)
{
  DecodeCache cache;
  return LoadActSprites(act.bytes, act.store, act.view, cache, act.data, {0, 0});
}

TEST(Sonic3KSprites, TheTeamRingsAndObjectsStandWhereTheGamePutsThem)
{
  const Act act = Hydrocity(5);
  const ActSprites sprites = Load(act);
  ASSERT_EQ(sprites.Problem, "");

  // The rings first, then Sonic and Tails, then the layout's objects in its order.
  const std::vector<LayoutObject> layout = Hydrocity1Layout(5);
  const std::size_t rings = Hydrocity1Rings().size();
  ASSERT_EQ(sprites.Objects.size(), rings + 2 + layout.size());
  const char* names[] = {"ring",   "ring",      "ring",        "Sonic",    "Tails", "monitor",
                         "spring", "path swap", "Bloominator", "Rhinobot", ""};
  const ObjectShown shown[] = {ObjectShown::Drawn, ObjectShown::Drawn,  ObjectShown::Drawn,
                               ObjectShown::Drawn, ObjectShown::Drawn,  ObjectShown::Drawn,
                               ObjectShown::Drawn, ObjectShown::Hidden, ObjectShown::Drawn,
                               ObjectShown::Drawn, ObjectShown::Unknown};
  for (std::size_t i = 0; i < sprites.Objects.size(); ++i) {
    const SceneObject& object = sprites.Objects[i];
    EXPECT_EQ(object.Name, names[i]) << i;
    EXPECT_EQ(object.Shown, shown[i]) << i;
    EXPECT_EQ(object.Character, i == rings || i == rings + 1) << i;
    if (i >= rings + 2) {
      EXPECT_EQ(object.Id, layout[i - rings - 2].Id);
      EXPECT_EQ(object.X, layout[i - rings - 2].X);
      EXPECT_EQ(object.Y, layout[i - rings - 2].Y);
    }
  }

  // Every pixel of the sprites' part of the act against a drawing from the layouts, the
  // frames and the art each object's tiles hold.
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
  const std::vector<Expected> expected = Hydrocity1();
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
}

TEST(Sonic3KSprites, EachImageStartsItsOwnTeam)
{
  struct Case
  {
    const char* what;
    int game;
    bool lock_on;
    bool knuckles;
    std::uint8_t variant;
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> team;
  };
  const Case cases[] = {
      {"Sonic 3: Sonic and Tails", 5, false, false, 0, {{"Sonic", 0, 0}, {"Tails", -0x20, 4}}},
      {"Sonic 3: Tails alone", 5, false, false, 1, {{"Tails", 0, 4}}},
      {"lock-on: Sonic and Tails", 6, true, false, 0, {{"Sonic", 0, 0}, {"Tails", -0x20, 4}}},
      {"lock-on: Knuckles", 6, true, true, 0, {{"Knuckles", 0, 0}}},
      {"Sonic & Knuckles alone: Sonic, Tails' art being Sonic 3's",
       6,
       false,
       false,
       0,
       {{"Sonic", 0, 0}}},
      {"Sonic & Knuckles alone: Knuckles", 6, false, true, 0, {{"Knuckles", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Act act = Hydrocity(c.game, c.lock_on);
    act.view.Knuckles = c.knuckles;
    act.view.Variant = c.variant;
    const ActSprites sprites = Load(act);
    ASSERT_EQ(sprites.Problem, "");
    std::vector<std::uint32_t> characters;
    for (std::uint32_t i = 0; i < sprites.Objects.size(); ++i)
      if (sprites.Objects[i].Character)
        characters.push_back(i);
    ASSERT_EQ(characters.size(), c.team.size());
    for (std::size_t k = 0; k < characters.size(); ++k) {
      const SceneObject& player = sprites.Objects[characters[k]];
      EXPECT_EQ(player.Name, std::get<0>(c.team[k]));
      EXPECT_EQ(player.X, START_X + std::get<1>(c.team[k]));
      EXPECT_EQ(player.Y, START_Y + std::get<2>(c.team[k]));
      EXPECT_EQ(player.Shown, ObjectShown::Drawn);
      // Line 1, where the character entry's colors are.
      const auto pieces = std::count_if(sprites.Pieces.begin(), sprites.Pieces.end(),
                                        [&](const SpritePiece& piece) {
                                          return piece.Object == characters[k] && piece.Line == 0;
                                        });
      EXPECT_GE(pieces, 2);
    }
    // The objects every table numbers alike are drawn; what no table knows is listed.
    const auto named = [&](const char* name) {
      return std::count_if(
          sprites.Objects.begin(), sprites.Objects.end(),
          [&](const SceneObject& o) { return o.Name == name && o.Shown == ObjectShown::Drawn; });
    };
    EXPECT_EQ(named("ring"), 3);
    EXPECT_EQ(named("monitor"), 1);
    EXPECT_EQ(named("spring"), 1);
    EXPECT_EQ(sprites.Objects.back().Id, UNKNOWN_ID);
    EXPECT_EQ(sprites.Objects.back().Shown, ObjectShown::Unknown);
  }
}

// Sky Sanctuary 1's clouds are objects its screen set-up creates from a table of its own and
// places on the screen by 5/4 of the camera's place, wrapping: they show on the first frame,
// in palette line 4. Other acts have none.
TEST(Sonic3KSprites, SkySanctuary1ShowsTheCloudsItsSetUpPlaces)
{
  constexpr std::size_t CLOUDS = 0x58758;
  constexpr std::size_t MAPS = 0x58780;
  constexpr ActCamera CAMERA{0x60, 0xF49};
  struct Cloud
  {
    std::uint16_t y, x, frame;
    std::int32_t level_x, level_y; // where the screen shows it
  };
  const Cloud clouds[] = {
      {0x10, 0x30, 1, 0x1E8, 0x102E}, // wrapped across and down
      {0x44, 0x100, 2, 0xB8, 0xF62},  {0x78, 0xB0, 1, 0x68, 0xF96},
      {0xAC, 0x1C0, 2, 0x178, 0xFCA}, {0xD8, 0x140, 1, 0xF8, 0xFF6},
  };
  for (const bool sky : {true, false}) {
    SCOPED_TRACE(sky);
    Act act = Hydrocity(6);
    // Sky Sanctuary 1 reads Hydrocity 1's object and ring layouts.
    for (const std::size_t table : {0x1E3D98u, 0x1E3E58u})
      std::copy_n(act.bytes.begin() + static_cast<std::ptrdiff_t>(table + 4 * 2), 4,
                  act.bytes.begin() + static_cast<std::ptrdiff_t>(table + 4 * 20));
    std::size_t at = CLOUDS;
    for (const Cloud& cloud : clouds)
      for (const std::uint16_t word : {cloud.y, cloud.x, std::uint16_t{0xFE00}, cloud.frame}) {
        act.bytes[at++] = static_cast<std::uint8_t>(word >> 8);
        act.bytes[at++] = static_cast<std::uint8_t>(word);
      }
    // Frames 1 and 2: a 2 x 2 piece and a 4 x 2 one.
    const std::uint8_t maps[] = {0x00, 0x06, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x01, 0xF8, 0x05, 0x00,
                                 0x00, 0xFF, 0xF8, 0x00, 0x01, 0xF8, 0x0D, 0x00, 0x04, 0xFF, 0xF0};
    std::copy(std::begin(maps), std::end(maps), act.bytes.begin() + MAPS);
    std::fill_n(act.data.Vram.begin() + 0x310 * 32, 8 * 32, std::uint8_t{0x11});
    if (sky)
      act.view.Zone = 0xA;
    DecodeCache cache;
    const ActSprites sprites =
        LoadActSprites(act.bytes, act.store, act.view, cache, act.data, CAMERA);
    ASSERT_EQ(sprites.Problem, "");
    std::vector<std::pair<std::int32_t, std::int32_t>> shown;
    for (std::uint32_t i = 0; i < sprites.Objects.size(); ++i) {
      const SceneObject& object = sprites.Objects[i];
      if (object.Name != "SSZ cloud")
        continue;
      EXPECT_EQ(object.Shown, ObjectShown::Drawn);
      shown.emplace_back(object.X, object.Y);
      EXPECT_TRUE(
          std::any_of(sprites.Pieces.begin(), sprites.Pieces.end(), [&](const SpritePiece& piece) {
            return piece.Object == i && piece.Line == 3;
          }));
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
    if (sky)
      for (const Cloud& cloud : clouds)
        expected.emplace_back(cloud.level_x, cloud.level_y);
    EXPECT_EQ(shown, expected);
  }
}

// Objects whose art or shape their zone or their own code sets, each alone in the layout of a
// Sonic & Knuckles act of that zone: the pieces they give against the frames, places and art
// words the game's code gives them. Frame n of the mappings is one 2x2 piece of tiles 4n on;
// the sine table's entry for angle a is a * 16, so that a sixteenth of it is the angle itself.
TEST(Sonic3KSprites, ZoneObjectsShowWhatTheirCodeSets)
{
  struct Sprite
  {
    std::uint16_t frame;
    std::int32_t dx, dy;
    std::uint16_t art;
  };
  struct Case
  {
    const char* what;
    std::uint8_t zone;
    LayoutObject entry;
    std::uint32_t maps;
    bool flips; // the layout's X flip reaches the sprites
    std::vector<Sprite> sprites;
    std::uint32_t more_maps = 0; // a part's mappings of its own, the same frames
  };
  // The drawbridge's twelve segments, raised; downwards when it is flipped upside down.
  std::vector<Sprite> drawbridge;
  for (std::int32_t k = 1; k <= 12; ++k)
    drawbridge.push_back({1, 0, 16 * k, 0xC2E9});
  // The curled vine's segments: the first 38h left, each next one on along the angles its
  // turn passes through, none flipped.
  std::vector<Sprite> vine = {{0, -0x38, 0, 0x4353}};
  for (const std::int32_t angle : {0xFE, 0xEC, 0xD4, 0xB6, 0x92, 0x68, 0x38}) {
    const Sprite& last = vine.back();
    vine.push_back({0, last.dx + angle + 0x40, last.dy + angle, 0x4353});
  }
  const Case cases[] = {
      {"Hydrocity's upright spikes: the spikes and springs art",
       0x1,
       {0x200, 0x180, 0x08, 0x10, false, false},
       0x24456,
       true,
       {{1, 0, 0, 0x049C}}},
      {"Angel Island's drawbridge, upside down: its segments below it",
       0x0,
       {0x200, 0x180, 0x32, 0x00, true, true},
       0x2B558,
       false,
       drawbridge},
      {"Flying Battery's upright spikes: the art its animation keeps at tile 200",
       0x4,
       {0x200, 0x180, 0x08, 0x30, true, false},
       0x24456,
       true,
       {{3, 0, 0, 0x0200}}},
      {"Flying Battery's sideways spikes: the spikes and springs art",
       0x4,
       {0x200, 0x180, 0x08, 0x50, true, false},
       0x24456,
       true,
       {{5, 0, 0, 0x0494}}},
      {"Flying Battery's propeller: its one segment, turned on to frame 1",
       0x4,
       {0x200, 0x180, 0x7C, 0x00, true, false},
       0x3C20C,
       true,
       {{1, 0, 0, 0x22E5}}},
      {"Flying Battery's elevator: the platform it sends out at once, unflipped",
       0x4,
       {0x200, 0x180, 0xE2, 0x24, true, false},
       0x3CB0C,
       false,
       {{0, 0, 0, 0x42D2}}},
      {"Marble Garden's dash trigger: its one segment at the position, frame 0",
       0x2,
       {0x200, 0x180, 0x59, 0x0A, true, false},
       0x224B88,
       true,
       {{0, 0, 0, 0x235F}}},
      {"Hydrocity's water splash: frame 1, as it starts",
       0x1,
       {0x200, 0x180, 0x6D, 0x00, false, false},
       0x237C60,
       true,
       {{1, 0, 0, 0x43B2}}},
      {"IceCap's rising crushing column: where it starts",
       0x5,
       {0x200, 0x180, 0xAF, 0x05, false, false},
       0x3639C0,
       true,
       {{2, 0, 0, 0x4001}}},
      {"Marble Garden's pulley, flipped: its wheel and a rope of 14h * 8 + 18h pixels down to the "
       "right",
       0x2,
       {0x200, 0x180, 0x5A, 0x14, true, false},
       0x2340C0,
       true,
       {{0, 0, 0, 0x235F},
        {5, 0x20, 0x20, 0x235F},
        {5, 0x38, 0x50, 0x235F},
        {5, 0x50, 0x80, 0x235F},
        {6, 0x68, 0xB0, 0x235F}}},
      {"Carnival Night's water level cork floor: the cork floor it makes, unflipped",
       0x3,
       {0x200, 0x180, 0x88, 0x01, true, false},
       0x229C48,
       false,
       {{0, 0, 0, 0x4430}}},
      {"Carnival Night's water level button: 4 lower",
       0x3,
       {0x200, 0x180, 0x89, 0x00, false, false},
       0x2C71E,
       true,
       {{0, 0, 4, 0x8456}}},
      {"Carnival Night's hover fan: frame from the subtype, flipped ones 30h to the left",
       0x3,
       {0x200, 0x180, 0x46, 0x93, true, false},
       0x231010,
       true,
       {{1, -0x30, 0, 0x43E8}}},
      {"Mushroom Hill's sticky vine: its segments hang at the position",
       0x7,
       {0x200, 0x180, 0x0A, 0x00, true, false},
       0x3ED10,
       false,
       {{0, 0, 0, 0x440A}}},
      {"Sky Sanctuary's Egg Robo fly-by, flipped: far off, on the scaled art's last frame",
       0xA,
       {0x200, 0x180, 0xA0, 0x10, true, false},
       0x24BE8,
       true,
       {{0x1C, -3, -1, 0xA500}}},
      {"Flying Battery's Techno Squeek running up a wall: upside down whatever the layout says, "
       "its tail below it",
       0x4,
       {0x200, 0x180, 0xA9, 0x04, true, false},
       0x89B78,
       true,
       {{5, 0, 0, 0xA52E}, {8, 4, -0x14, 0xA52E}}},
      {"Hydrocity's Turbo Spiker under a waterfall: upright, facing left, with its shell and the "
       "waterfall's cover",
       0x1,
       {0x200, 0x180, 0x96, 0x20, true, true},
       0x361212,
       false,
       {{0, 0, 0, 0x2500}, {3, 4, 0, 0x2500}, {0, 0, 0, 0xC001}},
       0x87F40},
      {"Hydrocity's Mega Chopper placed upside down: upright, in front of the high tiles",
       0x1,
       {0x200, 0x180, 0x97, 0x00, false, true},
       0x360F26,
       true,
       {{0, 0, 0, 0xA54D}}},
      {"Mushroom Hill's curled vine: curled up",
       0x7,
       {0x200, 0x180, 0x09, 0x00, true, false},
       0x3EA4C,
       false,
       vine},
  };
  std::vector<std::vector<MappingPiece>> frames;
  for (std::uint16_t n = 0; n < 0x20; ++n)
    frames.push_back({{-8, -8, 2, 2, static_cast<std::uint16_t>(4 * n)}});
  const std::vector<std::uint8_t> maps = MappingsBytes(MappingsFormat::Sonic3K, frames);
  constexpr std::size_t SINE = 0x1D64;
  constexpr std::size_t LAYOUT = 0x1FE000;
  constexpr int SPLASH_ART = 28;
  constexpr std::size_t SPLASH_AT = 0x392B14;
  constexpr std::uint16_t SPLASH_TILES = 24;
  // The Egg Robo's art to scale: 64 rows of 64 bytes, the nibbles of each byte told apart.
  constexpr std::size_t EGG_ROBO_AT = 0x17B6E0;
  const auto egg_robo = [](std::uint32_t row, std::uint32_t column) {
    return static_cast<std::uint8_t>(((row + column) & 0xF) << 4 | ((row * 3 + column + 1) & 0xF));
  };
  constexpr int BUTTON_ART = 30;
  constexpr std::size_t BUTTON_AT = 0x1FD000;
  constexpr std::uint16_t BUTTON_TILES = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Act act = Hydrocity(6);
    act.view.Zone = c.zone;
    std::copy(maps.begin(), maps.end(), act.bytes.begin() + c.maps);
    if (c.more_maps != 0)
      std::copy(maps.begin(), maps.end(), act.bytes.begin() + c.more_maps);
    for (std::size_t a = 0; a < 0x140; ++a) {
      act.bytes[SINE + 2 * a] = static_cast<std::uint8_t>(a * 16 >> 8);
      act.bytes[SINE + 2 * a + 1] = static_cast<std::uint8_t>(a * 16);
    }
    // The splash's own art, 300h bytes a frame (frame 0 another art's), which it copies to its
    // tiles.
    std::vector<std::uint8_t> splash = SpriteArtBytes(SPLASH_ART + 1, 0, SPLASH_TILES);
    const std::vector<std::uint8_t> frame1 = SpriteArtBytes(SPLASH_ART, 0, SPLASH_TILES);
    splash.insert(splash.end(), frame1.begin(), frame1.end());
    std::copy(splash.begin(), splash.end(), act.bytes.begin() + SPLASH_AT);
    // The gray button's art, Nemesis, in the one-entry list the water button loads at tile 456.
    const std::vector<std::uint8_t> button =
        EncodeNemesis(SpriteArtBytes(BUTTON_ART, 0, BUTTON_TILES));
    std::copy(button.begin(), button.end(), act.bytes.begin() + BUTTON_AT);
    for (std::uint32_t row = 0; row < 64; ++row)
      for (std::uint32_t column = 0; column < 64; ++column)
        act.bytes[EGG_ROBO_AT + 64 * row + column] = egg_robo(row, column);
    const std::uint8_t list[] = {0, 0, 0, 0x1F, 0xD0, 0, 0x8A, 0xC0};
    std::copy(std::begin(list), std::end(list), act.bytes.begin() + 0x65BFC);
    const std::vector<std::uint8_t> layout = LayoutBytes(LayoutFormat::Sonic2, {&c.entry, 1});
    std::copy(layout.begin(), layout.end(), act.bytes.begin() + LAYOUT);
    for (std::size_t slot = 0; slot < 48; ++slot)
      for (std::size_t k = 0; k < 4; ++k)
        act.bytes[0x1E3D98 + 4 * slot + k] = static_cast<std::uint8_t>(LAYOUT >> (24 - 8 * k));
    const ActSprites sprites = Load(act);
    ASSERT_EQ(sprites.Problem, "");
    const auto object =
        std::find_if(sprites.Objects.begin(), sprites.Objects.end(), [&](const SceneObject& o) {
          return !o.Character && o.Id == c.entry.Id && o.X == c.entry.X;
        });
    ASSERT_NE(object, sprites.Objects.end());
    EXPECT_EQ(object->Shown, ObjectShown::Drawn);
    const auto index = static_cast<std::uint32_t>(object - sprites.Objects.begin());

    using Piece = std::tuple<std::int32_t, std::int32_t, std::uint16_t, std::uint8_t, bool, bool>;
    std::vector<Piece> got;
    for (const SpritePiece& piece : sprites.Pieces)
      if (piece.Object == index)
        got.emplace_back(piece.X, piece.Y, piece.Tile, piece.Line, piece.High, piece.FlipX);
    std::vector<Piece> want;
    const bool flip = c.flips && c.entry.FlipX;
    for (const Sprite& sprite : c.sprites) {
      const MappingPiece& piece = frames[sprite.frame][0];
      const std::int32_t x = c.entry.X + sprite.dx;
      want.emplace_back(flip ? x - piece.X - 16 : x + piece.X, c.entry.Y + sprite.dy + piece.Y,
                        static_cast<std::uint16_t>((piece.Word + sprite.art) & 0x7FF),
                        static_cast<std::uint8_t>(sprite.art >> 13 & 3), (sprite.art & 0x8000) != 0,
                        flip);
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // The water button shows the art it loads itself.
    if (c.entry.Id == 0x89) {
      for (const SpritePiece& piece : sprites.Pieces) {
        if (piece.Object != index)
          continue;
        for (std::uint16_t k = 0; k < BUTTON_TILES; ++k)
          for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x) {
              ASSERT_EQ(sprites.Tiles->BankPixel(piece.Bank, 0x456 + k, x, y),
                        SpriteArtPixel(BUTTON_ART, k, x, y))
                  << k;
            }
      }
    }
    // At scale 7Ch the fly-by's code takes every sixteenth byte of every sixteenth row: the
    // high nibble in even columns, the low one in odd ones, three to a row (the fourth falls
    // on the row's end) and four rows.
    if (c.entry.Id == 0xA0) {
      for (const SpritePiece& piece : sprites.Pieces) {
        if (piece.Object != index)
          continue;
        for (unsigned y = 0; y < 32; ++y)
          for (unsigned x = 0; x < 16; ++x) {
            std::uint8_t color = 0;
            if (x < 3 && y < 4) {
              const std::uint8_t byte = egg_robo(16 * y, 16 * x);
              color = x % 2 == 0 ? byte >> 4 : byte & 0xF;
            }
            const auto tile = static_cast<std::uint16_t>(0x500 + x / 8 * 4 + y / 8);
            ASSERT_EQ(sprites.Tiles->BankPixel(piece.Bank, tile, x % 8, y % 8), color)
                << x << "," << y;
          }
      }
    }
    // The splash shows frame 1's tiles of its art.
    if (c.entry.Id != 0x6D)
      continue;
    for (const SpritePiece& piece : sprites.Pieces) {
      if (piece.Object != index)
        continue;
      for (std::uint16_t k = 0; k < SPLASH_TILES; ++k)
        for (unsigned y = 0; y < 8; ++y)
          for (unsigned x = 0; x < 8; ++x) {
            ASSERT_EQ(sprites.Tiles->BankPixel(piece.Bank, 0x3B2 + k, x, y),
                      SpriteArtPixel(SPLASH_ART, k, x, y))
                << k;
          }
    }
  }
}

TEST(Sonic3KSprites, ListsThatDoNotReadDrawNoSpritesAndSayWhy)
{
  struct Case
  {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  // Sonic 3's tables: Hydrocity 1's ring layout pointer past the image; its object layout's
  // pointing at a list with no end before the image's; the team's load cues' count.
  const Case cases[] = {
      {"ring layout", 0x5E198 + 8, {0x00, 0x30, 0x00, 0x00}, "ring layout"},
      {"object layout", 0x5E0D8 + 8, {0x00, 0x1F, 0xFF, 0xF0}, "object layout"},
      {"load cues", 0x5AF8C + 2, {0x7F, 0xF0}, "art list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Act act = Hydrocity(5);
    std::copy(c.bytes.begin(), c.bytes.end(),
              act.bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
    if (c.at == 0x5E0D8 + 8)
      std::fill(act.bytes.end() - 0x10, act.bytes.end(), std::uint8_t{0x11});
    if (c.at == 0x5AF8C + 2)
      act.bytes[0x5AF8C + 0x7FF0] = 0x7F;
    const ActSprites sprites = Load(act);
    EXPECT_NE(sprites.Problem.find(c.says), std::string::npos) << sprites.Problem;
    EXPECT_TRUE(sprites.Pieces.empty());
    EXPECT_TRUE(sprites.Objects.empty());
  }
}

} // namespace
