// The sprite engine on made-up data: the three mappings formats, the cue formats and both
// layout formats read back what was written and refuse what runs out of the image; frames
// drawn through the engine match, pixel for pixel, a drawing made straight from the stored
// bytes, in every object flip and art word, in front of and behind the planes; objects stand
// in the order of their priorities; art loaded later and cued tiles keep to banks of their own;
// a table's rules pick each entry's frame, art and parts and list what they do not know.

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "level/sprites.h"
#include "tests/support/pixel_plane.h"
#include "tests/support/sprite_images.h"

namespace {

constexpr std::uint8_t T = PIXEL_TRANSPARENT;

std::string FormatName(MappingsFormat format)
{
  return format == MappingsFormat::Sonic1   ? "Sonic 1"
         : format == MappingsFormat::Sonic2 ? "Sonic 2"
                                            : "Sonic 3 & Knuckles";
}

constexpr MappingsFormat FORMATS[] = {MappingsFormat::Sonic1, MappingsFormat::Sonic2,
                                      MappingsFormat::Sonic3K};

// Frames every format holds (x within a byte), and for the word formats one that needs a word.
std::vector<std::vector<MappingPiece>> FramesOf(MappingsFormat format)
{
  std::vector<std::vector<MappingPiece>> frames = {
      {},
      {{-8, -8, 2, 2, 0x0000}, {-20, 4, 3, 1, 0x0804}, {100, -128, 4, 4, 0xFFFF}},
      {{-128, 127, 1, 4, 0x8123}, {127, 0, 4, 1, 0x7000}},
  };
  if (format != MappingsFormat::Sonic1)
    frames.push_back({{-300, -20, 2, 3, 0x2001}, {600, 5, 1, 1, 0x1800}});
  return frames;
}

TEST(SpriteFormats, MappingsReadBackInEachFormatAndOutsideTheImageNothing)
{
  for (const MappingsFormat format : FORMATS) {
    SCOPED_TRACE(FormatName(format));
    const std::vector<std::vector<MappingPiece>> frames = FramesOf(format);
    std::vector<std::uint8_t> image(0x40, 0xAA);
    const std::vector<std::uint8_t> table = MappingsBytes(format, frames);
    image.insert(image.end(), table.begin(), table.end());
    for (std::uint32_t frame = 0; frame < frames.size(); ++frame)
      EXPECT_EQ(ReadMappingFrame(image, 0x40, frame, format), frames[frame]) << frame;
    // The last frame cut by the image's end; a table past the end; an offset past the end.
    const std::vector<std::uint8_t> cut(image.begin(), image.end() - 1);
    EXPECT_EQ(ReadMappingFrame(cut, 0x40, static_cast<std::uint32_t>(frames.size() - 1), format),
              std::nullopt);
    EXPECT_EQ(ReadMappingFrame(image, image.size() - 1, 0, format), std::nullopt);
    std::vector<std::uint8_t> wild = image;
    wild[0x40] = 0x7F;
    EXPECT_EQ(ReadMappingFrame(wild, 0x40, 0, format), std::nullopt);
  }
}

TEST(SpriteFormats, CuesReadBackInEachFormat)
{
  const std::vector<std::vector<DplcRequest>> frames = {
      {{2, 5}, {10, 3}}, {{0xFFF, 16}, {0, 1}}, {{0x123, 8}}, {}};
  for (const DplcFormat format :
       {DplcFormat::Sonic1, DplcFormat::Sonic2, DplcFormat::Sonic3KObject}) {
    SCOPED_TRACE(static_cast<int>(format));
    std::vector<std::uint8_t> image(6, 0);
    const std::vector<std::uint8_t> table = CueBytes(format, frames);
    image.insert(image.end(), table.begin(), table.end());
    for (std::uint32_t frame = 0; frame < frames.size(); ++frame)
      EXPECT_EQ(ReadDplcFrame(image, 6, frame, format), frames[frame]) << frame;
    const std::vector<std::uint8_t> cut(image.begin(), image.begin() + 12);
    EXPECT_EQ(ReadDplcFrame(cut, 6, 1, format), std::nullopt);
  }
  // Sonic 3 & Knuckles' object cues count less one: FFFF loads nothing; its tile comes first.
  const std::vector<std::uint8_t> object_cue = {0x00, 0x04, 0x00, 0x06, 0xFF,
                                                0xFF, 0x00, 0x00, 0x12, 0x34};
  EXPECT_EQ(ReadDplcFrame(object_cue, 0, 0, DplcFormat::Sonic3KObject), std::vector<DplcRequest>{});
  EXPECT_EQ(ReadDplcFrame(object_cue, 0, 1, DplcFormat::Sonic3KObject),
            (std::vector<DplcRequest>{{0x123, 5}}));
  EXPECT_EQ(ReadDplcFrame(object_cue, 0, 1, DplcFormat::Sonic2), std::vector<DplcRequest>{});
}

TEST(SpriteFormats, LayoutsReadTheirFlipsIdsAndEnd)
{
  const std::vector<LayoutObject> entries = {
      {0x0000, 0x0FFF, 0x25, 0x12, false, false},
      {0x1234, 0x0100, 0x7F, 0x00, true, false},
      {0xFFFE, 0x0001, 0x41, 0xFF, false, true},
      {0x0010, 0x0234, 0x01, 0x80, true, true},
  };
  for (const LayoutFormat format : {LayoutFormat::Sonic1, LayoutFormat::Sonic2}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::vector<std::uint8_t> bytes = LayoutBytes(format, entries);
    EXPECT_EQ(ReadObjectLayout(bytes, 0, format), entries);
    // No end: nothing.
    EXPECT_EQ(ReadObjectLayout(std::span(bytes).first(bytes.size() - 6), 0, format), std::nullopt);
  }
  // Sonic 1's id byte keeps "remember the state" in bit 7; Sonic 2's ids use the whole byte.
  std::vector<std::uint8_t> bytes = LayoutBytes(LayoutFormat::Sonic1, entries);
  bytes[4] = 0xA5;
  EXPECT_EQ(ReadObjectLayout(bytes, 0, LayoutFormat::Sonic1)->front().Id, 0x25);
  EXPECT_EQ(ReadObjectLayout(bytes, 0, LayoutFormat::Sonic2)->front().Id, 0xA5);
  // Sonic 2's flips are bits 14 (Y) and 13 (X): bit 15 of a Sonic 1 entry is no flip there.
  const LayoutObject read =
      ReadObjectLayout(LayoutBytes(LayoutFormat::Sonic1, entries), 0, LayoutFormat::Sonic2)->at(3);
  EXPECT_TRUE(read.FlipY); // Sonic 1's X flip, bit 14
  EXPECT_FALSE(read.FlipX);
  // A list as long as no act's, with no end, is no list.
  const std::vector<std::uint8_t> endless(6 * (MAX_LAYOUT_ENTRIES + 1), 0);
  EXPECT_EQ(ReadObjectLayout(endless, 0, LayoutFormat::Sonic2), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Drawing, against a drawing made straight from the bytes

// One object of a test picture: a frame of the table at `table`, where and how it is drawn.
struct Drawn
{
  std::uint64_t table;
  std::uint32_t frame;
  std::int32_t x, y;
  std::uint16_t art;
  bool flip_x, flip_y;
  std::uint8_t priority;
};

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::uint64_t at)
{
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The object's own pixel at picture (x, y) with its priority bit, or T: the frame mirrored back
// about the object's position, the pieces tried in their stored order, each read from the
// stored bytes and the video memory.
std::uint8_t ObjectPixel(std::span<const std::uint8_t> image, MappingsFormat format,
                         const Drawn& object, const std::vector<std::uint8_t>& vram, std::int32_t x,
                         std::int32_t y)
{
  std::int32_t rx = x - object.x;
  std::int32_t ry = y - object.y;
  if (object.flip_x)
    rx = -1 - rx;
  if (object.flip_y)
    ry = -1 - ry;
  const std::uint64_t frame = object.table + Word(image, object.table + 2 * object.frame);
  const bool byte_count = format == MappingsFormat::Sonic1;
  const std::size_t count = byte_count ? image[frame] : Word(image, frame);
  const std::size_t size = format == MappingsFormat::Sonic1   ? 5
                           : format == MappingsFormat::Sonic2 ? 8
                                                              : 6;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t at = frame + (byte_count ? 1 : 2) + k * size;
    const std::int32_t py = static_cast<std::int8_t>(image[at]);
    const std::int32_t width = ((image[at + 1] >> 2) & 3) + 1;
    const std::int32_t height = (image[at + 1] & 3) + 1;
    const std::uint16_t word = static_cast<std::uint16_t>(Word(image, at + 2) + object.art);
    const std::int32_t px = byte_count ? static_cast<std::int8_t>(image[at + 4])
                                       : static_cast<std::int16_t>(Word(image, at + size - 2));
    if (rx < px || rx >= px + width * 8 || ry < py || ry >= py + height * 8)
      continue;
    std::int32_t ix = rx - px;
    std::int32_t iy = ry - py;
    if ((word & 0x0800) != 0)
      ix = width * 8 - 1 - ix;
    if ((word & 0x1000) != 0)
      iy = height * 8 - 1 - iy;
    const std::uint32_t tile =
        ((word & 0x7FFu) + static_cast<std::uint32_t>((ix / 8) * height + iy / 8)) & 0x7FFu;
    const std::uint8_t pair = vram[tile * 32 + static_cast<std::uint32_t>(iy % 8) * 4 +
                                   static_cast<std::uint32_t>(ix % 8) / 2];
    const std::uint8_t color = ix % 2 == 0 ? pair >> 4 : pair & 15;
    if (color == 0)
      continue;
    return static_cast<std::uint8_t>((((word >> 13) & 3) * 16 + color) |
                                     ((word & 0x8000) != 0 ? PIXEL_HIGH_PRIORITY : 0));
  }
  return T;
}

// Background, foreground, sprite: the front-most opaque pixel, high in front of low, and among
// equals the later layer.
std::uint8_t Composed(std::uint8_t background, std::uint8_t foreground, std::uint8_t sprite)
{
  const std::uint8_t layers[] = {background, foreground, sprite};
  int best = -1;
  std::uint8_t shown = T;
  for (int k = 0; k < 3; ++k) {
    if ((layers[k] & 0x7F) == T)
      continue;
    const int rank = ((layers[k] & PIXEL_HIGH_PRIORITY) != 0 ? 3 : 0) + k;
    if (rank > best) {
      best = rank;
      shown = layers[k] & 0x7F;
    }
  }
  return shown;
}

TEST(SpriteDrawing, FramesMatchADrawingFromTheirBytesInEveryFlipArtWordAndPriority)
{
  // Art words: none; line 2 and a tile base; priority, line 4 and a base that runs the tiles
  // past 7FF; a stored word that reaches below the base by a carry (FF2A + 63A8 = 62D2).
  const std::uint16_t ARTS[] = {0x0000, 0x2010, 0xE7F0, 0x63A8};
  constexpr std::uint32_t W = 4 * 96;
  constexpr std::uint32_t H = 4 * 80;
  // Planes with high and low, opaque and transparent pixels.
  std::vector<std::uint8_t> fg(std::size_t{W} * H);
  std::vector<std::uint8_t> bg(fg.size());
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const std::uint32_t v = (x * 5 + y * 3) % 23;
      fg[y * W + x] = static_cast<std::uint8_t>(
          v < 8 ? T : (v % 16) | ((x / 7 + y / 5) % 3 == 0 ? PIXEL_HIGH_PRIORITY : 0));
      bg[y * W + x] = static_cast<std::uint8_t>(
          (32 + (x + y) % 16) | ((x / 5 + y / 3) % 4 == 0 ? PIXEL_HIGH_PRIORITY : 0));
    }
  std::vector<std::uint8_t> vram = SpriteArtBytes(3, 0, 0x800);
  for (const MappingsFormat format : FORMATS) {
    SCOPED_TRACE(FormatName(format));
    std::vector<std::vector<MappingPiece>> frames = FramesOf(format);
    frames.push_back({{-16, -16, 4, 4, 0xFF2A}, {0, 0, 2, 2, 0x9810}});
    std::vector<std::uint8_t> image(0x20, 0);
    const std::vector<std::uint8_t> table = MappingsBytes(format, frames);
    image.insert(image.end(), table.begin(), table.end());
    // Every art word in every flip, each over its own square, a frame each; with frames' x
    // offsets running far, the objects overlap one another and the picture's edges.
    SpriteBuilder builder(image, format, vram);
    std::vector<Drawn> objects;
    for (std::size_t a = 0; a < std::size(ARTS); ++a)
      for (int flips = 0; flips < 4; ++flips) {
        const auto k = static_cast<std::uint32_t>(a * 4 + static_cast<std::size_t>(flips));
        Drawn object{0x20,
                     1 + k % static_cast<std::uint32_t>(frames.size() - 1),
                     static_cast<std::int32_t>(48 + 96 * (k % 4)),
                     static_cast<std::int32_t>(40 + 80 * (k / 4)),
                     ARTS[a],
                     (flips & 1) != 0,
                     (flips & 2) != 0,
                     static_cast<std::uint8_t>(7 - k % 8)};
        SceneObject scene_object;
        scene_object.Id = static_cast<std::uint16_t>(k);
        const std::uint32_t index = builder.AddObject(scene_object);
        SpriteSpec sprite;
        sprite.Maps = static_cast<std::uint32_t>(object.table);
        sprite.Frame = static_cast<std::uint16_t>(object.frame);
        sprite.X = object.x;
        sprite.Y = object.y;
        sprite.Art = object.art;
        sprite.FlipX = object.flip_x;
        sprite.FlipY = object.flip_y;
        sprite.Priority = object.priority;
        ASSERT_TRUE(builder.AddSprite(index, sprite));
        objects.push_back(object);
      }
    ActSprites sprites = builder.Finish();
    SceneParts parts;
    parts.Width = W;
    parts.Height = H;
    parts.Foreground = std::make_unique<PixelPlane>(fg, W, 16);
    parts.Background = std::make_unique<PixelPlane>(bg, W, 16);
    parts.SpriteTiles = sprites.Tiles;
    parts.Sprites = std::move(sprites.Pieces);
    parts.Objects = std::move(sprites.Objects);
    // A second band from a row that cuts through pieces, as a water line does.
    constexpr std::uint32_t WATER = 137;
    parts.Bands = {{0, {}}, {WATER, {}}};
    const LevelScene scene(std::move(parts));
    std::vector<std::uint8_t> view(std::size_t{W} * H);
    scene.ComposeView(0, 0, W, H, {}, view, W);
    // Objects in front first: lower priority, then the earlier.
    std::vector<std::size_t> order(objects.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return objects[a].priority < objects[b].priority;
    });
    int wrong = 0;
    int sprite_pixels = 0;
    CellUsage counted[2];
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        std::uint8_t sprite = T;
        std::int64_t shown_object = -1;
        for (const std::size_t i : order) {
          sprite = ObjectPixel(image, format, objects[i], vram, static_cast<std::int32_t>(x),
                               static_cast<std::int32_t>(y));
          if (sprite != T) {
            shown_object = static_cast<std::int64_t>(i);
            break;
          }
        }
        if (sprite != T) {
          ++sprite_pixels;
          ++counted[y < WATER ? 0 : 1].Sprites[sprite & 0x7F];
        }
        const std::uint8_t want = Composed(bg[y * W + x], fg[y * W + x], sprite);
        if (view[y * W + x] != want && ++wrong < 5)
          ADD_FAILURE() << x << "," << y << ": " << int{view[y * W + x]} << " not " << int{want};
        const ScenePixel pixel = scene.PixelAt(x, y, {});
        if (pixel.Value != want)
          ++wrong;
        if (pixel.Layer == PixelLayer::Sprite &&
            (pixel.Object != shown_object || want != (sprite & 0x7F)))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(sprite_pixels, 5000); // the picture is no empty one
    EXPECT_EQ(scene.CountUsage().at(0).Sprites, counted[0].Sprites);
    EXPECT_EQ(scene.CountUsage().at(1).Sprites, counted[1].Sprites);
  }
}

TEST(SpriteDrawing, AnEarlierSpriteOfAPriorityIsInFrontAndALowerPriorityBeforeIt)
{
  // Three objects on one spot: the first two with priority 5, the third with 2.
  const std::vector<std::uint8_t> image =
      MappingsBytes(MappingsFormat::Sonic3K, {{{-8, -8, 2, 2, 0x0000}}, {{-8, -8, 2, 2, 0x2000}}});
  std::vector<std::uint8_t> vram(0x10000, 0x11); // every pixel color 1
  SpriteBuilder builder(image, MappingsFormat::Sonic3K, vram);
  const auto add = [&](std::uint16_t art, std::uint8_t priority, std::int32_t x) {
    const std::uint32_t object = builder.AddObject({});
    SpriteSpec sprite;
    sprite.X = x;
    sprite.Y = 8;
    sprite.Art = art;
    sprite.Priority = priority;
    EXPECT_TRUE(builder.AddSprite(object, sprite));
  };
  add(0x0000, 5, 8);  // line 1
  add(0x2000, 5, 12); // line 2, behind the first
  add(0x4000, 2, 16); // line 3, in front of both
  ActSprites sprites = builder.Finish();
  SceneParts parts;
  parts.Width = 32;
  parts.Height = 16;
  parts.SpriteTiles = sprites.Tiles;
  parts.Sprites = sprites.Pieces;
  const LevelScene scene(std::move(parts));
  EXPECT_EQ(scene.PixelAt(1, 4, {}).Value, 1);
  EXPECT_EQ(scene.PixelAt(7, 4, {}).Value, 1);   // the first over the second
  EXPECT_EQ(scene.PixelAt(10, 4, {}).Value, 33); // the third over both
  EXPECT_EQ(scene.PixelAt(10, 4, {}).Object, 2);
  EXPECT_EQ(scene.PixelAt(20, 4, {}).Value, 33);
  EXPECT_EQ(scene.PixelAt(7, 4, {}).Object, 0);
  EXPECT_EQ(sprites.Objects.size(), 3u);
  EXPECT_EQ(sprites.Objects[1].Shown, ObjectShown::Drawn);
}

TEST(SpriteDrawing, LaterArtAndCuedTilesKeepToBanksOfTheirOwn)
{
  // One frame: a 1x1 piece of tile 0 at the object's position.
  std::vector<std::uint8_t> image =
      MappingsBytes(MappingsFormat::Sonic2, {{{0, 0, 1, 1, 0}}, {{0, 0, 2, 1, 0}}});
  const std::size_t art_at = image.size();
  const std::vector<std::uint8_t> cued_art = SpriteArtBytes(7, 0, 16);
  image.insert(image.end(), cued_art.begin(), cued_art.end());
  const std::size_t cues_at = image.size();
  const std::vector<std::uint8_t> cues = CueBytes(DplcFormat::Sonic3KObject, {{{3, 1}}, {{9, 2}}});
  image.insert(image.end(), cues.begin(), cues.end());

  const std::vector<std::uint8_t> vram = SpriteArtBytes(1, 0, 0x800);
  SpriteBuilder builder(image, MappingsFormat::Sonic2, vram);
  int loads = 0;
  builder.SetLaterArt([&](std::uint8_t family_bank, std::uint16_t bank, SpriteMemory& memory) {
    ++loads;
    EXPECT_EQ(family_bank, 1);
    memory.Put(bank, 0x100 * 32, SpriteArtBytes(2, 0, 1));
  });
  const auto sprite = [](std::int32_t x, std::uint16_t frame, std::uint16_t art,
                         std::uint8_t art_bank) {
    SpriteSpec made;
    made.X = x;
    made.Frame = frame;
    made.Art = art;
    made.ArtBank = art_bank;
    return made;
  };
  const std::uint32_t a = builder.AddObject({});
  const std::uint32_t b = builder.AddObject({});
  const std::uint32_t c = builder.AddObject({});
  const std::uint32_t d = builder.AddObject({});
  const std::uint32_t e = builder.AddObject({});
  builder.AddSprite(a, sprite(0, 0, 0x100, 0));  // the start's tile 100
  builder.AddSprite(b, sprite(8, 0, 0x100, 1));  // the later art over it
  builder.AddSprite(c, sprite(16, 0, 0x100, 1)); // the same bank again: loaded once
  // Two objects cue other tiles to tile 200: each shows its own.
  builder.AddCuedSprite(d, sprite(24, 0, 0x200, 0), static_cast<std::uint32_t>(cues_at),
                        DplcFormat::Sonic3KObject, static_cast<std::uint32_t>(art_at), true);
  builder.AddCuedSprite(e, sprite(32, 1, 0x200, 0), static_cast<std::uint32_t>(cues_at),
                        DplcFormat::Sonic3KObject, static_cast<std::uint32_t>(art_at), true);
  // A character's cues go to the bank as the game sends them, over bank 0's tile 300.
  const std::uint32_t f = builder.AddObject({});
  builder.AddCuedSprite(f, sprite(48, 1, 0x300, 0), static_cast<std::uint32_t>(cues_at),
                        DplcFormat::Sonic3KObject, static_cast<std::uint32_t>(art_at), false);
  EXPECT_EQ(loads, 1);
  ActSprites sprites = builder.Finish();
  SceneParts parts;
  parts.Width = 64;
  parts.Height = 8;
  parts.SpriteTiles = sprites.Tiles;
  parts.Sprites = sprites.Pieces;
  const LevelScene scene(std::move(parts));
  const auto value = [](int variant, std::uint32_t tile, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t color = SpriteArtPixel(variant, tile, x, y);
    return color == 0 ? T : color;
  };
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(scene.PixelAt(x, y, {}).Value, value(1, 0x100, x, y));
      EXPECT_EQ(scene.PixelAt(8 + x, y, {}).Value, value(2, 0, x, y));
      EXPECT_EQ(scene.PixelAt(16 + x, y, {}).Value, value(2, 0, x, y));
      EXPECT_EQ(scene.PixelAt(24 + x, y, {}).Value, value(7, 3, x, y));
      EXPECT_EQ(scene.PixelAt(32 + x, y, {}).Value, value(7, 9, x, y));
      EXPECT_EQ(scene.PixelAt(40 + x, y, {}).Value, value(7, 10, x, y));
      EXPECT_EQ(scene.PixelAt(48 + x, y, {}).Value, value(7, 9, x, y));
      EXPECT_EQ(scene.PixelAt(56 + x, y, {}).Value, value(7, 10, x, y));
    }
  // The character's tiles went to bank 0 itself; the objects' cues left it as it was.
  EXPECT_EQ(sprites.Tiles->BankPixel(0, 0x300, 1, 1), SpriteArtPixel(7, 9, 1, 1));
  EXPECT_EQ(sprites.Tiles->BankPixel(0, 0x200, 1, 1), SpriteArtPixel(1, 0x200, 1, 1));
}

// ---------------------------------------------------------------------------------------------
// Tables

void PlaceTwoFrames(const ObjectContext& context, std::uint32_t object, SpriteBuilder& builder)
{
  SpriteSpec sprite;
  sprite.Maps = context.Rule->Maps[0];
  sprite.X = context.Entry.X;
  sprite.Y = context.Entry.Y - 100;
  builder.AddSprite(object, sprite);
}

constexpr ChildSprite PARTS[] = {
    {.Frame = 1, .Dx = 20, .Dy = -4, .Priority = 2},
    {.Frame = 0, .Dx = -20, .Priority = 6, .Art = 0x2000, .FlipX = false},
    {.Frame = 0, .Dx = -30, .Dy = 5, .Priority = 7, .FlipY = true, .Fixed = true}};

TEST(ObjectTables, EachEntryTakesItsFirstMatchingRuleAndWhatNoneKnowsIsListed)
{
  // Mappings at 0: frames 0-9, frame k one 1x1 piece at (k, 0); a frame table at 0x200.
  std::vector<std::vector<MappingPiece>> frames;
  for (std::int16_t k = 0; k < 10; ++k)
    frames.push_back({{k, 0, 1, 1, 0}});
  std::vector<std::uint8_t> image = MappingsBytes(MappingsFormat::Sonic3K, frames);
  image.resize(0x200, 0);
  for (const int byte : {0xEE, 7, 0xEE, 3, 0xEE, 9})
    image.push_back(static_cast<std::uint8_t>(byte));

  constexpr std::uint32_t ZONE_2 = ZoneBit(2);
  const ObjectRule rules[] = {
      {.Id = 1, .Name = "zone two", .Zones = ZONE_2, .FrameBase = 8},
      {.Id = 1, .Name = "act two", .Acts = 2, .FrameBase = 7},
      {.Id = 1,
       .Name = "sub 3x",
       .SubtypeMask = 0xF0,
       .SubtypeValue = 0x30,
       .Frame = FrameRule::Subtype,
       .FrameBase = 1,
       .Mask = 3},
      {.Id = 1,
       .Name = "table",
       .Frame = FrameRule::Table,
       .FrameBase = 1,
       .Shift = 4,
       .Mask = 3,
       .FrameTable = {0x200, 0, 0},
       .Stride = 2},
      {.Id = 2, .Name = "hidden", .Hidden = true},
      {.Id = 3, .Name = "parts", .Art = 0x4000, .Priority = 3, .Dx = 2, .Dy = 1, .Children = PARTS},
      {.Id = 4, .Name = "unreadable", .Maps = {0x7000, 0, 0}},
      {.Id = 5, .Name = "code", .Maps = {0, 0, 0}, .Place = PlaceTwoFrames},
  };
  const std::vector<LayoutObject> layout = {
      {100, 50, 1, 0x32, false, false}, // sub 3x: frame 1 + 2
      {100, 50, 1, 0x20, false, false}, // the table's row 2: frame 9
      {100, 50, 2, 0, false, false},    {100, 50, 9, 4, false, false},
      {100, 50, 3, 0, true, false},     {100, 50, 4, 0, false, false},
      {100, 200, 5, 0, false, false},
  };
  struct Case
  {
    std::uint8_t zone, act;
    std::uint16_t first_frame;
  };
  for (const Case c : {Case{2, 0, 8}, Case{1, 1, 7}, Case{1, 0, 3}}) {
    SCOPED_TRACE(std::to_string(c.zone) + "," + std::to_string(c.act));
    SpriteBuilder builder(image, MappingsFormat::Sonic3K, std::vector<std::uint8_t>(0x10000, 0));
    ObjectContext context;
    context.Image = image;
    context.Zone = c.zone;
    context.Act = c.act;
    builder.AddLayout(layout, rules, context);
    const ActSprites sprites = builder.Finish();
    ASSERT_EQ(sprites.Objects.size(), layout.size());
    const std::vector<ObjectShown> shown = {
        ObjectShown::Drawn, ObjectShown::Drawn,   ObjectShown::Hidden, ObjectShown::Unknown,
        ObjectShown::Drawn, ObjectShown::Unknown, ObjectShown::Drawn};
    for (std::size_t i = 0; i < layout.size(); ++i) {
      EXPECT_EQ(sprites.Objects[i].Shown, shown[i]) << i;
      EXPECT_EQ(sprites.Objects[i].Id, layout[i].Id);
      EXPECT_EQ(sprites.Objects[i].X, layout[i].X);
    }
    EXPECT_EQ(sprites.Objects[3].Name, "");
    EXPECT_EQ(sprites.Objects[4].Name, "parts");
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (const SpritePiece& piece : sprites.Pieces)
      at.emplace_back(piece.X, piece.Y);
    const std::int32_t first = c.zone == 2 ? 8 : c.act == 1 ? 7 : 3;
    const std::int32_t second = c.zone == 2 ? 8 : c.act == 1 ? 7 : 9;
    // By priority: the flipped object's first part (2), the object itself (3), the two of id 1
    // and the code's (4), its second part (6), which keeps its own flip (none) at its mirrored
    // place, and its third (7), at its place unmirrored, flipped across with the object and
    // upside down on its own. Flipped, a piece at x stands at -x - 8 (likewise y).
    const std::vector<std::pair<std::int32_t, std::int32_t>> want = {
        {100 - 20 - 1 - 8, 46},     {100 - 2 - 8, 51}, {100 + first, 50},
        {100 + second, 50},         {100, 100},        {100 + 20, 50},
        {100 - 30 - 8, 50 + 5 - 8},
    };
    EXPECT_EQ(at, want);
    EXPECT_EQ(sprites.Pieces[5].Line, 1); // the part's own art word
    EXPECT_EQ(sprites.Pieces[1].Line, 2);
    EXPECT_TRUE(sprites.Pieces[1].FlipX);
    EXPECT_FALSE(sprites.Pieces[5].FlipX);
    EXPECT_TRUE(sprites.Pieces.back().FlipX);
    EXPECT_TRUE(sprites.Pieces.back().FlipY);
  }
}

} // namespace
