// Sonic 2's sprites on synthetic images of its three releases: Sonic and Tails stand at the
// start from the tiles their cues bring (Tails left out where the game leaves him out), the
// rings of the ring layout stand in front of everything, every object of the layout stands
// where its rule puts it, drawn from the art as the act starts or from the art the game loads
// later over it, and what the table does not know is listed.

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>

#include "level/act_sprites.h"
#include "level/level_picture.h"
#include "tests/support/level_images.h"
#include "tests/support/sprite_images.h"

namespace {

using namespace sonic2_sprites;

constexpr std::uint8_t T = PIXEL_TRANSPARENT;
constexpr std::int32_t START_X = 0x100; // the synthetic images' start
constexpr std::int32_t START_Y = 0x120;

using TileSource = std::function<std::optional<std::pair<int, std::uint32_t>>(std::uint32_t)>;

// One sprite the game shows: pieces at a position, an art word, flips, and where the tiles of
// its art come from (the art variant a tile holds and its tile in that art, or nothing).
struct Expected
{
  std::vector<MappingPiece> pieces;
  std::int32_t x, y;
  std::uint16_t art;
  bool flip_x, flip_y;
  TileSource tile;
};

TileSource ArtAt(int variant, std::uint32_t first, std::uint32_t from = 0,
                 std::uint32_t count = ART_TILES)
{
  return [=](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
    if (tile < first || tile >= first + count)
      return std::nullopt;
    return std::make_pair(variant, from + tile - first);
  };
}

// Sonic's frame 1 from the eight tiles two runs of cues bring to tile 780.
Expected Sonic()
{
  return {{{-8, -16, 2, 2, 0x0000}, {-8, 0, 2, 2, 0x0004}},
          START_X,
          START_Y,
          0x0780,
          false,
          false,
          [](std::uint32_t tile) -> std::optional<std::pair<int, std::uint32_t>> {
            if (tile < 0x780 || tile >= 0x788)
              return std::nullopt;
            const std::uint32_t k = tile - 0x780;
            return std::make_pair(SONIC_ART, FIRST_SONIC_TILE + (k < 5 ? 2 + k : 5 + k));
          }};
}

// The rings at `rings`, then Sonic at the start and Tails 20h behind him and `tails_dy` lower
// with his tails behind him, front to back.
std::vector<Expected>
RingsAndCharacters(const std::vector<std::pair<std::int32_t, std::int32_t>>& rings,
                   std::int32_t tails_dy)
{
  std::vector<Expected> sprites;
  for (const auto& [x, y] : rings)
    sprites.push_back(
        {{{-8, -8, 2, 2, 0x0000}}, x, y, 0x26BC, false, false, ArtAt(RING_ART, RING_TILE)});
  sprites.push_back(Sonic());
  const std::int32_t tails_x = START_X - 0x20;
  const std::int32_t tails_y = START_Y + tails_dy;
  sprites.push_back({{{-8, -8, 2, 2, 0x0000}},
                     tails_x,
                     tails_y,
                     0x07A0,
                     false,
                     false,
                     ArtAt(TAILS_ART, 0x7A0, 0, 4)});
  sprites.push_back({{{-16, 0, 1, 2, 0x0000}},
                     tails_x,
                     tails_y,
                     0x07B0,
                     false,
                     false,
                     ArtAt(TAILS_ART, 0x7B0, 6, 2)});
  return sprites;
}

// What Sonic2SpriteImage's Emerald Hill act 1 shows, front to back: the rings, the characters
// (Tails 4 lower than Sonic), then the objects by priority.
std::vector<Expected> EmeraldHill1()
{
  const std::vector<std::vector<MappingPiece>> frames = Frames();
  std::vector<Expected> sprites = RingsAndCharacters(EmeraldHill1Rings(), 4);
  // Priority 3: the monitor (its icon frame, subtype + 1), the Buzzer and the prison's lock.
  sprites.push_back(
      {frames[3], 0x180, 0x130, 0x0680, false, false, ArtAt(MONITOR_ART, MONITOR_TILE)});
  sprites.push_back({frames[0], 0x1C0, 0x128, 0x03D2, true, false, ArtAt(BUZZER_ART, BUZZER_TILE)});
  sprites.push_back(
      {frames[5], 0x2C0, 0x120 - 0x18, 0x2680, false, false, ArtAt(CAPSULE_ART, MONITOR_TILE)});
  // Priority 4: the Buzzer's flame (frame 3) first.
  sprites.push_back({frames[3], 0x1C0, 0x128, 0x03D2, true, false, ArtAt(BUZZER_ART, BUZZER_TILE)});
  sprites.push_back({frames[1], 0x200, 0x140, 0x2434, false, true, ArtAt(SPIKES_ART, SPIKES_TILE)});
  sprites.push_back(
      {frames[0], 0x240, 0x120, 0x245C, false, false, ArtAt(SPRING_ART, SPRING_TILE)});
  sprites.push_back(
      {frames[2], 0x280, 0x120, 0x0434, false, false, ArtAt(SIGNPOST_ART, SPIKES_TILE)});
  sprites.push_back(
      {frames[0], 0x2C0, 0x120, 0x2680, false, false, ArtAt(CAPSULE_ART, MONITOR_TILE)});
  // Priority 5: the prison's button.
  sprites.push_back(
      {frames[4], 0x2C0, 0x120 - 0x28, 0x2680, false, false, ArtAt(CAPSULE_ART, MONITOR_TILE)});
  return sprites;
}

// What Sonic2PrototypeSpriteImage's Green Hill act 1 shows, front to back: the rings, the
// characters (Tails at Sonic's height), the monitor, then the Buzzer and the signpost.
std::vector<Expected> PrototypeGreenHill1()
{
  const std::vector<std::vector<MappingPiece>> frames = Frames();
  std::vector<Expected> sprites =
      RingsAndCharacters({{0x100, 0x100}, {0x118, 0x100}, {0x130, 0x100}}, 0);
  sprites.push_back(
      {frames[3], 0x180, 0x130, 0x0680, false, false, ArtAt(MONITOR_ART, MONITOR_TILE)});
  sprites.push_back({frames[0], 0x1C0, 0x128, 0x03E6, true, false, ArtAt(BUZZER_ART, 0x3E6)});
  sprites.push_back(
      {frames[2], 0x280, 0x120, 0x0434, false, false, ArtAt(SIGNPOST_ART, SPIKES_TILE)});
  return sprites;
}

// The sprite's pixel at picture (x, y), or T; nothing when it reads a tile its art lacks.
std::optional<std::uint8_t> SpritePixel(const Expected& sprite, std::int32_t x, std::int32_t y)
{
  std::int32_t rx = x - sprite.x;
  std::int32_t ry = y - sprite.y;
  if (sprite.flip_x)
    rx = -1 - rx;
  if (sprite.flip_y)
    ry = -1 - ry;
  for (const MappingPiece& piece : sprite.pieces) {
    if (rx < piece.X || rx >= piece.X + piece.Columns * 8 || ry < piece.Y ||
        ry >= piece.Y + piece.Rows * 8)
      continue;
    const auto word = static_cast<std::uint16_t>(piece.Word + sprite.art);
    std::int32_t ix = rx - piece.X;
    std::int32_t iy = ry - piece.Y;
    if ((word & 0x0800) != 0)
      ix = piece.Columns * 8 - 1 - ix;
    if ((word & 0x1000) != 0)
      iy = piece.Rows * 8 - 1 - iy;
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

// The sprites alone, every pixel of the objects' part of the act, against a drawing from the
// layouts, the frames and the art each object's tiles hold.
void DrawnAsExpected(const ActSprites& sprites, const std::vector<Expected>& expected,
                     int least_opaque)
{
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
  EXPECT_GT(opaque, least_opaque);
}

struct Act
{
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
  EntryView view;
};

// The first view of the image's entries that opens zone `zone` act 1.
Act ZoneAct(int release, std::uint8_t zone)
{
  Act act;
  act.bytes = Sonic2SpriteImage(release);
  act.store = SyntheticLevelStore(3, act.bytes.size());
  for (std::size_t entry = 0; entry < act.store.Entries.size(); ++entry)
    for (const EntryView& view : ViewsOfEntry(act.store, static_cast<std::uint8_t>(entry), nullptr))
      if (view.Kind == ViewKind::Act && view.Zone == zone && view.Act == 0) {
        act.view = view;
        return act;
      }
  ADD_FAILURE() << "no view of zone " << int{zone};
  return act;
}

ActSprites LoadSprites(const Act& act)
{
  DecodeCache cache;
  LevelData data;
  EXPECT_EQ(LoadLevelData(act.bytes, act.store, act.view, cache, data), "");
  EXPECT_EQ(data.StartX, START_X);
  EXPECT_EQ(data.StartY, START_Y);
  return LoadActSprites(act.bytes, act.store, act.view, cache, data, {0, 0});
}

TEST(Sonic2Sprites, CharactersRingsAndEveryObjectStandWhereTheGamePutsThemInEachRelease)
{
  for (const int release : {0, 1, 2}) {
    SCOPED_TRACE(release);
    const Act act = ZoneAct(release, 0);
    ActSprites sprites = LoadSprites(act);
    EXPECT_EQ(sprites.Problem, "");

    // The characters first, then a ring object per group, then the layout's objects.
    const std::vector<LayoutObject> layout = EmeraldHill1Layout();
    ASSERT_EQ(sprites.Objects.size(), 3 + 2 + layout.size());
    const char* names[] = {
        "Sonic",  "Tails",  "Tails' tails", "rings",      "rings",        "monitor", "Buzzer",
        "spikes", "spring", "signpost",     "egg prison", "path swapper", ""};
    const ObjectShown shown[] = {ObjectShown::Drawn,  ObjectShown::Drawn, ObjectShown::Drawn,
                                 ObjectShown::Drawn,  ObjectShown::Drawn, ObjectShown::Drawn,
                                 ObjectShown::Drawn,  ObjectShown::Drawn, ObjectShown::Drawn,
                                 ObjectShown::Drawn,  ObjectShown::Drawn, ObjectShown::Hidden,
                                 ObjectShown::Unknown};
    for (std::size_t i = 0; i < sprites.Objects.size(); ++i) {
      EXPECT_EQ(sprites.Objects[i].Name, names[i]) << i;
      EXPECT_EQ(sprites.Objects[i].Shown, shown[i]) << i;
      EXPECT_EQ(sprites.Objects[i].Character, i < 3) << i;
      if (i >= 5) {
        EXPECT_EQ(sprites.Objects[i].Id, layout[i - 5].Id);
        EXPECT_EQ(sprites.Objects[i].X, layout[i - 5].X);
        EXPECT_EQ(sprites.Objects[i].Y, layout[i - 5].Y);
      }
    }
    EXPECT_EQ(sprites.Objects[1].X, START_X - 0x20);
    EXPECT_EQ(sprites.Objects[1].Y, START_Y + 4);

    DrawnAsExpected(sprites, EmeraldHill1(), 1500);
    // The Buzzer's flame lies wholly behind it here, so count it: two frames of two pieces.
    const auto buzzer =
        std::find_if(sprites.Objects.begin(), sprites.Objects.end(),
                     [](const SceneObject& object) { return object.Name == "Buzzer"; });
    ASSERT_NE(buzzer, sprites.Objects.end());
    const auto buzzer_index = static_cast<std::uint32_t>(buzzer - sprites.Objects.begin());
    EXPECT_EQ(std::count_if(sprites.Pieces.begin(), sprites.Pieces.end(),
                            [&](const SpritePiece& piece) { return piece.Object == buzzer_index; }),
              4);
    // The signpost and the prison are drawn from their own art, not from what lies under it.
    EXPECT_GT(sprites.Tiles->Banks(), 2u);
  }
}

TEST(Sonic2Sprites, TailsStaysOutOfTheZonesTheGameLeavesHimOutOf)
{
  struct Case
  {
    std::uint8_t zone;
    bool tails;
  };
  // Emerald Hill brings him; Wing Fortress (which shares the layout here) does not.
  for (const Case c : {Case{0x00, true}, Case{0x06, false}}) {
    SCOPED_TRACE(int{c.zone});
    const Act act = ZoneAct(1, c.zone);
    const ActSprites sprites = LoadSprites(act);
    std::vector<std::string> characters;
    for (const SceneObject& object : sprites.Objects)
      if (object.Character)
        characters.push_back(object.Name);
    const std::vector<std::string> want =
        c.tails ? std::vector<std::string>{"Sonic", "Tails", "Tails' tails"}
                : std::vector<std::string>{"Sonic"};
    EXPECT_EQ(characters, want);
  }
}

TEST(Sonic2Sprites, ACharacterEntryShowsSonicAndTailsInItsColors)
{
  Act act = ZoneAct(2, 0);
  // The character entry's views: the act with Sonic's line in the entry's colors.
  std::optional<std::size_t> character;
  for (std::size_t entry = 0; entry < act.store.Entries.size() && !character; ++entry)
    for (const EntryView& view : ViewsOfEntry(act.store, static_cast<std::uint8_t>(entry), nullptr))
      if (view.Kind == ViewKind::Act && view.Lines[0].Entry == static_cast<int>(entry) &&
          view.Zone == 0) {
        act.view = view;
        character = entry;
        break;
      }
  ASSERT_TRUE(character.has_value());
  const SceneResult opened = OpenView(act.bytes, act.store, act.view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  const ViewColors colors = ColorsOfLines(act.store, act.view.Lines);
  int seen[2] = {0, 0};
  for (std::uint32_t y = START_Y - 16; y < START_Y + 16; ++y)
    for (std::uint32_t x = START_X - 0x30; x < START_X + 8; ++x) {
      // Over the background alone, whose high tiles cover less of them.
      const ScenePixel pixel = scene.PixelAt(x, y, {PlaneView::Background, true});
      if (pixel.Layer != PixelLayer::Sprite)
        continue;
      ASSERT_GE(pixel.Object, 0);
      const std::string& name = scene.Objects().at(static_cast<std::size_t>(pixel.Object)).Name;
      ++seen[name == "Sonic" ? 0 : 1];
      EXPECT_LT(pixel.Value, 16);
      const PaletteColor* cell =
          SlotCell(act.store, act.store.Entries[*character].Slot, 1, pixel.Value % 16u);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(colors[pixel.Value], 0xFF000000u | (32u * cell->Red) << 16 |
                                         (32u * cell->Green) << 8 | 32u * cell->Blue);
    }
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 30); // Tails and his tails, partly behind the background's high tiles
}

// Where the game's code places parts from its sine table: k sixteenths of an entry, the
// fraction dropped downwards.
TEST(Sonic2Sprites, ChainsAndArmsStandWhereTheSineTablePutsThemOnTheFirstFrame)
{
  using Piece = std::tuple<std::int32_t, std::int32_t, int, int>;
  const std::vector<std::vector<MappingPiece>> frames = Frames();
  const auto frame_at = [&](std::vector<Piece>& out, std::uint16_t frame, double x, double y) {
    for (const MappingPiece& piece : frames[frame])
      out.emplace_back(static_cast<std::int32_t>(x) + piece.X,
                       static_cast<std::int32_t>(y) + piece.Y, piece.Columns, piece.Rows);
  };
  const auto steps = [](unsigned angle, int k, bool cosine) {
    return std::floor(k * SyntheticSine((angle & 0xFF) + (cosine ? 0x40 : 0)) / 16.0);
  };
  struct Case
  {
    std::uint8_t zone;
    std::uint16_t id;
    std::uint8_t subtype;
    std::vector<Piece> want;
  };
  std::vector<Case> cases;
  {
    // The ball hangs a quarter turn round (flipped across) at the end of two links.
    std::vector<Piece> want;
    frame_at(want, 0, 0x200 + steps(0x40, 2, true), 0x100 + steps(0x40, 2, false));
    for (int k = 0; k < 2; ++k)
      frame_at(want, 1, 0x200 + steps(0x40, k, true), 0x100 + steps(0x40, k, false));
    cases.push_back({MYSTIC_CAVE, 0x75, 0x02, want});
    std::vector<Piece> brick;
    frame_at(brick, 2, 0x300, 0x100);
    cases.push_back({MYSTIC_CAVE, 0x75, 0x0F, brick});
  }
  {
    // Half a turn (flipped upside down) and the first frame's step of speed 20h: angle 81h,
    // and the arms a third of a turn either side.
    std::vector<Piece> want;
    for (const unsigned angle : {0x81u, 0x81u + 0x55u, 0x81u - 0x55u}) {
      frame_at(want, 0, 0x200 + steps(angle, 4, true), 0x100 + steps(angle, 4, false));
      for (int k = 1; k <= 3; ++k)
        frame_at(want, 1, 0x200 + steps(angle, k, true), 0x100 + steps(angle, k, false));
    }
    cases.push_back({AQUATIC_RUIN, 0x83, 0x20, want});
  }
  for (const int release : {0, 1, 2}) {
    for (Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << release << " " << std::hex << c.id << " " << int{c.subtype});
      const Act act = ZoneAct(release, c.zone);
      const ActSprites sprites = LoadSprites(act);
      EXPECT_EQ(sprites.Problem, "");
      std::optional<std::uint32_t> index;
      for (std::size_t i = 0; i < sprites.Objects.size(); ++i)
        if (sprites.Objects[i].Id == c.id && sprites.Objects[i].Subtype == c.subtype)
          index = static_cast<std::uint32_t>(i);
      ASSERT_TRUE(index.has_value());
      std::vector<Piece> got;
      for (const SpritePiece& piece : sprites.Pieces)
        if (piece.Object == *index)
          got.emplace_back(piece.X, piece.Y, piece.Columns, piece.Rows);
      std::sort(got.begin(), got.end());
      std::sort(c.want.begin(), c.want.end());
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(Sonic2Sprites, ThePrototypeReadsItsOwnLayoutsAndStandsTailsAtSonicsHeight)
{
  Act act;
  act.bytes = Sonic2PrototypeSpriteImage();
  act.store = SyntheticLevelStore(4, act.bytes.size());
  act.view = ViewsOfEntry(act.store, 5, nullptr).at(0);
  ASSERT_EQ(act.view.Zone, 0);
  ASSERT_EQ(act.view.Act, 0);
  const ActSprites sprites = LoadSprites(act);
  EXPECT_EQ(sprites.Problem, "");
  // The id byte's top bit only remembers the object's state.
  const std::vector<LayoutObject> layout = PrototypeGreenHill1Layout();
  const char* names[] = {"Sonic",   "Tails",  "Tails' tails", "rings",
                         "monitor", "Buzzer", "signpost",     ""};
  ASSERT_EQ(sprites.Objects.size(), std::size(names));
  for (std::size_t i = 0; i < sprites.Objects.size(); ++i) {
    EXPECT_EQ(sprites.Objects[i].Name, names[i]) << i;
    if (i >= 4) {
      EXPECT_EQ(sprites.Objects[i].Id, layout[i - 4].Id & 0x7F) << i;
    }
  }
  EXPECT_EQ(sprites.Objects.back().Shown, ObjectShown::Unknown);
  DrawnAsExpected(sprites, PrototypeGreenHill1(), 1000);
}

} // namespace
