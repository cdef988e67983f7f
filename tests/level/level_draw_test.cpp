// Drawing acts of synthetic images of every format family, pixel for pixel against a
// drawing done the long way (every pixel looked up through chunk, block and tile).

#include <gtest/gtest.h>
#include <string>

#include "level/level_picture.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"

namespace {

// The plane pixel at (x, y), looked up through every level with the flips applied to the
// coordinates instead of to the tiles.
std::uint8_t LongWayPixel(const SyntheticActData& data, bool background, std::uint32_t x,
                          std::uint32_t y)
{
  const std::uint32_t cs = data.ChunkSize;
  const std::uint32_t columns = background ? data.BgColumns : data.FgColumns;
  const std::uint32_t rows = background ? data.BgRows : data.FgRows;
  const auto& cells = background ? data.Bg : data.Fg;
  const std::uint32_t cx = x / cs;
  const std::uint32_t cy = y / cs;
  if (cx >= columns || cy >= rows)
    return PIXEL_TRANSPARENT;
  const std::int16_t chunk = cells[cy * columns + cx];
  const std::size_t per_side = cs / 16;
  const std::size_t chunk_bytes = per_side * per_side * 2;
  if (chunk < 0 || (static_cast<std::size_t>(chunk) + 1) * chunk_bytes > data.Chunks.size())
    return PIXEL_TRANSPARENT;
  const auto word = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  };
  const std::size_t bx = (x % cs) / 16;
  const std::size_t by = (y % cs) / 16;
  const std::uint16_t chunk_word =
      word(data.Chunks, static_cast<std::size_t>(chunk) * chunk_bytes + (by * per_side + bx) * 2);
  const std::size_t block = chunk_word & 0x3FF;
  const int shift = data.Sonic1 ? 11 : 10;
  std::uint32_t px = x % 16;
  std::uint32_t py = y % 16;
  if (chunk_word >> shift & 1)
    px = 15 - px;
  if (chunk_word >> (shift + 1) & 1)
    py = 15 - py;
  if (block * 8 + 8 > data.Blocks.size())
    return PIXEL_TRANSPARENT;
  const std::uint16_t tile_word = word(data.Blocks, block * 8 + ((py / 8) * 2 + px / 8) * 2);
  std::uint32_t tx = px % 8;
  std::uint32_t ty = py % 8;
  if (tile_word & 0x0800)
    tx = 7 - tx;
  if (tile_word & 0x1000)
    ty = 7 - ty;
  const std::uint8_t pair = data.Vram[(tile_word & 0x7FFu) * 32 + ty * 4 + tx / 2];
  const auto color = static_cast<std::uint8_t>(tx % 2 == 0 ? pair >> 4 : pair & 0xF);
  const std::uint8_t priority = (tile_word & 0x8000) ? PIXEL_HIGH_PRIORITY : std::uint8_t{0};
  const std::uint8_t line = static_cast<std::uint8_t>((tile_word >> 13 & 3) * 16);
  return static_cast<std::uint8_t>((color == 0 ? PIXEL_TRANSPARENT : line + color) | priority);
}

// Every pixel of both planes against the long way; stops at the first few differences.
void ExpectDrawnTheLongWay(const ActPicture& picture, const SyntheticActData& data)
{
  int failures = 0;
  for (bool background : {false, true}) {
    const auto& plane = background ? picture.Background : picture.Foreground;
    ASSERT_EQ(plane.size(), std::size_t{picture.Width} * picture.Height);
    for (std::uint32_t y = 0; y < picture.Height && failures < 5; ++y) {
      for (std::uint32_t x = 0; x < picture.Width && failures < 5; ++x) {
        const std::uint8_t expected = LongWayPixel(data, background, x, y);
        const std::uint8_t drawn = plane[std::size_t{y} * picture.Width + x];
        if (drawn != expected) {
          ++failures;
          ADD_FAILURE() << (background ? "background" : "foreground") << " pixel (" << x << ", "
                        << y << "): drawn " << int(drawn) << ", expected " << int(expected);
        }
      }
    }
  }
}

struct DrawCase
{
  const char* what;
  int game;
  SyntheticLevelOptions options;
  std::uint8_t entry;
  std::size_t act_index; // into ActsOfEntry's list
  const char* act_name;
  std::uint32_t start_x, start_y; // the camera's start
};

std::ostream& operator<<(std::ostream& out, const DrawCase& c)
{
  return out << c.what;
}

class DrawAct_ : public ::testing::TestWithParam<DrawCase>
{};

// Width and height: the right limit + 320 (short of the layout by 32), the layout's height.
// Start (100, 120): camera (60, C0), limited to max Y (A0) where the layout is 384 high;
// Sonic's AIZ1 intro start (40, 420); Knuckles' (1A0, 140).
const DrawCase DRAW_CASES[] = {
    {"Sonic 1 REV00 Green Hill: two art files through the load cues, 256x256 chunks",
     1,
     {},
     5,
     0,
     "Green Hill Zone act 1",
     0x60,
     0xC0},
    {"Sonic 1 REV01 Marble: no second art file, so Green Hill's extra tiles stay empty",
     2,
     {},
     7,
     0,
     "Marble Zone act 1",
     0x60,
     0xC0},
    {"Sonic 1 Scrap Brain act 3 is stored as Labyrinth act 4",
     1,
     {},
     13,
     0,
     "Scrap Brain Zone act 3",
     0x60,
     0xC0},
    {"Sonic 2 -00 tables", 3, {0, true, false}, 5, 0, "Emerald Hill Zone act 1", 0x60, 160},
    {"Sonic 2 -01 tables", 3, {1, true, false}, 5, 1, "Emerald Hill Zone act 2", 0x60, 160},
    {"Sonic 2 -02 tables", 3, {2, true, false}, 5, 0, "Emerald Hill Zone act 1", 0x60, 160},
    {"Sonic 2 Hill Top: art and block patches", 3, {}, 12, 0, "Hill Top Zone act 1", 0x60, 160},
    {"Sonic 2 Wing Fortress: art patch", 3, {}, 11, 0, "Wing Fortress Zone", 0x60, 160},
    {"Prototype: Nemesis art, uncompressed blocks, repeated layout rows",
     4,
     {},
     5,
     0,
     "Green Hill Zone act 1",
     0x60,
     160},
    {"Prototype Hill Top: its extra art through the load cue",
     4,
     {},
     12,
     1,
     "Hill Top Zone act 2",
     0x60,
     160},
    {"Prototype Casino Night act 2 takes entry 11",
     4,
     {},
     11,
     1,
     "Casino Night Zone act 2",
     0x60,
     160},
    {"Sonic 3 AIZ1 intro set, Sonic's start on the beach",
     5,
     {},
     11,
     0,
     "Angel Island Zone act 1 (intro)",
     0,
     160},
    {"Sonic 3 AIZ1 main set (slot 26)", 5, {}, 43, 0, "Angel Island Zone act 1", 0x60, 160},
    {"Sonic 3 Carnival Night: one set, the secondary skipped",
     5,
     {},
     17,
     0,
     "Carnival Night Zone act 1",
     0x60,
     160},
    {"Lock-on Hydrocity: Sonic 3's half at 200000",
     6,
     {},
     14,
     0,
     "Hydrocity Zone act 2",
     0x60,
     160},
    {"Lock-on Mushroom Hill: S&K's own half", 6, {}, 25, 0, "Mushroom Hill Zone act 1", 0x60, 160},
    {"S&K alone Mushroom Hill", 6, {1, false, false}, 26, 0, "Mushroom Hill Zone act 2", 0x60, 160},
    {"S&K Knuckles' palette: his start table",
     6,
     {1, false, false},
     6,
     0,
     "Mushroom Hill Zone act 1 (Knuckles)",
     0x100,
     160},
};

TEST_P(DrawAct_, MatchesTheLongWayPixelForPixel)
{
  const DrawCase& c = GetParam();
  const std::vector<std::uint8_t> image = SyntheticLevelImage(c.game, c.options);
  const PaletteStore store = SyntheticLevelStore(c.game, image.size());
  std::string why;
  const std::vector<LevelAct> acts = ActsOfEntry(store, c.entry, &why);
  ASSERT_GT(acts.size(), c.act_index) << why;
  const LevelAct& act = acts[c.act_index];
  EXPECT_EQ(act.Name, c.act_name);
  const ActResult result = DrawAct(image, store, act);
  ASSERT_EQ(result.Error, "");
  const SyntheticActData data =
      SyntheticAct(c.game, act.Zone, act.Act, act.Slot, act.Knuckles, c.options);
  EXPECT_EQ(result.Picture.Width, static_cast<std::uint32_t>(data.MaxX) + 320);
  EXPECT_EQ(result.Picture.Height, static_cast<std::uint32_t>(data.MaxY) + 224);
  EXPECT_EQ(result.Picture.StartX, c.start_x);
  EXPECT_EQ(result.Picture.StartY, c.start_y);
  ExpectDrawnTheLongWay(result.Picture, data);
}

INSTANTIATE_TEST_SUITE_P(Games, DrawAct_, ::testing::ValuesIn(DRAW_CASES));

// A few pixels worked out by hand, so that the long way above is not the only judge.
TEST(DrawAct, FirstTileOfChunkZeroIsTileOneOnLineOneWithPriority)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  const ActResult result = DrawAct(image, store, ActsOfEntry(store, 5, nullptr).at(0));
  ASSERT_EQ(result.Error, "");
  // Chunk 0 at the layout's corner, its block 0 unflipped; block 0's top-left word is tile 1,
  // line 1, no flips, high priority (every third block is).
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t color = SyntheticTilePixel(0, 1, x, y);
      const std::uint8_t value = color == 0 ? PIXEL_TRANSPARENT : color;
      EXPECT_EQ(result.Picture.Foreground[y * result.Picture.Width + x],
                value | PIXEL_HIGH_PRIORITY)
          << x << "," << y;
    }
  }
  // Block 1 (chunk 0's second block) is flipped horizontally by its chunk word: its
  // top-right 8x8 shows its word 0 (tile 5, line 2, tile flips 3 -> both) flipped again
  // horizontally, so only the vertical flip remains.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t color = SyntheticTilePixel(0, 5, x, 7 - y);
      const std::uint8_t value = color == 0 ? PIXEL_TRANSPARENT : 16 + color;
      EXPECT_EQ(result.Picture.Foreground[y * result.Picture.Width + 16 + 8 + x], value)
          << x << "," << y;
    }
  }
}

TEST(DrawAct, AIZ1IntroAndMainSetsDiffer)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(5);
  const PaletteStore store = SyntheticLevelStore(5, image.size());
  const ActResult intro = DrawAct(image, store, ActsOfEntry(store, 11, nullptr).at(0));
  const ActResult main = DrawAct(image, store, ActsOfEntry(store, 43, nullptr).at(0));
  ASSERT_EQ(intro.Error, "");
  ASSERT_EQ(main.Error, "");
  EXPECT_NE(intro.Picture.Foreground, main.Picture.Foreground);
  EXPECT_EQ(ActsOfEntry(store, 43, nullptr).at(0).Slot, 26);
}

TEST(LevelImage, ActsThatShareDataDecodeItOnce)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  LevelImage level(image, store);
  const std::vector<LevelAct> acts = ActsOfEntry(store, 5, nullptr);
  ASSERT_EQ(acts.size(), 2u);
  ASSERT_EQ(level.Draw(acts[0]).Error, "");
  const std::size_t after_first = level.DecodedStreams();
  ASSERT_EQ(level.Draw(acts[1]).Error, "");
  EXPECT_EQ(level.DecodedStreams(), after_first); // art, blocks, chunks and layout again
}

TEST(LevelImage, DrawingIntoAnEarlierPictureGivesTheSamePicture)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(5);
  const PaletteStore store = SyntheticLevelStore(5, image.size());
  LevelImage level(image, store);
  const LevelAct intro = ActsOfEntry(store, 11, nullptr).at(0);
  const LevelAct hydrocity = ActsOfEntry(store, 13, nullptr).at(0);
  const ActResult fresh = level.Draw(hydrocity);
  ActResult earlier = level.Draw(intro);
  ASSERT_EQ(earlier.Error, "");
  const ActResult reused = level.Draw(hydrocity, std::move(earlier.Picture));
  ASSERT_EQ(reused.Error, "");
  EXPECT_EQ(reused.Picture.Foreground, fresh.Picture.Foreground);
  EXPECT_EQ(reused.Picture.Background, fresh.Picture.Background);
  EXPECT_EQ(reused.Picture.Width, fresh.Picture.Width);
}

// -------------------------------------------------------------------------------------------
// Failures: a sentence naming the entry, never a crash.

struct BreakCase
{
  const char* what;
  int game;
  SyntheticLevelOptions options;
  std::uint8_t entry;
  std::size_t offset; // the bytes to overwrite
  std::vector<std::uint8_t> bytes;
  const char* message_part;
};

std::ostream& operator<<(std::ostream& out, const BreakCase& c)
{
  return out << c.what;
}

class BrokenImage : public ::testing::TestWithParam<BreakCase>
{};

const BreakCase BREAK_CASES[] = {
    {"an art pointer outside the image",
     3,
     {},
     5,
     0x42594,
     {0x04, 0xF0, 0x00, 0x00},
     "level art pointer 0xF00000 lies outside the image"},
    {"a chunk stream that fails",
     3,
     {},
     5,
     0x42594 + 8,
     {0x04, 0x00, 0x01, 0x00},
     "128x128 chunks (Kosinski) do not decode: Kosinski stream at 0x100"},
    {"a load-cue list that is no list",
     1,
     {},
     5,
     0x1D612 + 40,
     {0x00, 0xFF},
     "load-cue list 1 at 0x1D63A holds 256 entries"},
    {"a Sonic 3 zone in S&K alone",
     6,
     {1, false, false},
     0,
     0,
     {},
     "This zone's art is in the Sonic 3 half of a lock-on image"},
    {"a pointer past the end of a Sonic 3 image",
     5,
     {},
     13,
     0x5AB0C + 24 * 2,
     {0, 0x3F, 0xFF, 0xF0},
     "primary art pointer 0x3FFFF0 lies outside the image"},
};

TEST_P(BrokenImage, GivesAnErrorNamingTheEntry)
{
  const BreakCase& c = GetParam();
  std::vector<std::uint8_t> image = SyntheticLevelImage(c.game, c.options);
  for (std::size_t i = 0; i < c.bytes.size(); ++i)
    image[c.offset + i] = c.bytes[i];
  const PaletteStore store = SyntheticLevelStore(c.game, image.size());
  LevelAct act;
  if (c.entry != 0) {
    act = ActsOfEntry(store, c.entry, nullptr).at(0);
  } else { // drawn as asked even though ActsOfEntry refuses it
    act.Name = "Hydrocity Zone act 1";
    act.Entry = 13;
    act.Zone = 1;
    act.Slot = 2;
  }
  const ActResult result = DrawAct(image, store, act);
  EXPECT_NE(result.Error.find("Entry " + std::to_string(act.Entry)), std::string::npos)
      << result.Error;
  EXPECT_NE(result.Error.find(act.Name), std::string::npos) << result.Error;
  EXPECT_NE(result.Error.find(c.message_part), std::string::npos) << result.Error;
  EXPECT_TRUE(result.Picture.Foreground.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, BrokenImage, ::testing::ValuesIn(BREAK_CASES));

TEST(BrokenImage, EmptyArtLeavesEveryPixelTransparent)
{
  std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const std::vector<std::uint8_t> empty = EncodeKosinski({});
  std::copy(empty.begin(), empty.end(), image.begin() + 0x90000);
  const std::uint8_t pointer[] = {0x04, 0x09, 0x00, 0x00}; // EHZ's art, now 0 bytes
  std::copy(std::begin(pointer), std::end(pointer), image.begin() + 0x42594);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  const ActResult result = DrawAct(image, store, ActsOfEntry(store, 5, nullptr).at(0));
  ASSERT_EQ(result.Error, "");
  for (const std::uint8_t pixel : result.Picture.Foreground)
    ASSERT_EQ(pixel & 0x7F, PIXEL_TRANSPARENT);
}

TEST(BrokenImage, ACutImageNeverCrashes)
{
  // Every act of every game from images cut short at a few places.
  for (int game = 1; game <= 6; ++game) {
    const std::vector<std::uint8_t> whole = SyntheticLevelImage(game);
    const PaletteStore store = SyntheticLevelStore(game, whole.size());
    for (std::size_t keep : {std::size_t{0x200}, whole.size() / 3, whole.size() / 2}) {
      const std::span<const std::uint8_t> image(whole.data(), keep);
      for (std::uint8_t entry :
           {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{12}, std::uint8_t{25}}) {
        for (const LevelAct& act : ActsOfEntry(store, entry, nullptr)) {
          const ActResult result = DrawAct(image, store, act);
          if (!result.Error.empty()) {
            EXPECT_NE(result.Error.find("Entry"), std::string::npos);
          }
        }
      }
    }
  }
}

// A layout whose header asks for more than the game's format holds is damaged, and refused as
// such before anything is drawn: no picture of hundreds of megabytes from a few crafted bytes.
TEST(BrokenImage, LayoutsLargerThanTheFormatHoldsAreDamaged)
{
  const auto word_at = [](const std::vector<std::uint8_t>& image, std::size_t at) {
    return static_cast<std::size_t>(image[at] << 8 | image[at + 1]);
  };
  // Sonic 1's first act: the foreground layout from the level index; Sonic 3's Hydrocity act
  // 1 (slot 2): the layout its pointer names.
  const auto sonic1_layout = [&](const std::vector<std::uint8_t>& image) {
    constexpr std::size_t LEVEL_INDEX = 0x68BD6;
    return LEVEL_INDEX + word_at(image, LEVEL_INDEX);
  };
  const auto sonic3_layout = [&](const std::vector<std::uint8_t>& image) {
    constexpr std::size_t POINTER = 0x81360 + 4 * 2;
    return (word_at(image, POINTER) << 16 | word_at(image, POINTER + 2)) & 0xFFFFFF;
  };
  const struct
  {
    const char* what;
    int game;
    std::uint8_t entry;
    bool sonic1;
    std::vector<std::uint8_t> header; // over the layout's first bytes
    const char* message_part;
  } CASES[] = {
      {"Sonic 1: 65 columns", 1, 5, true, {64, 1}, "is 65 x 2 chunks, more than the game's 64 x 8"},
      {"Sonic 1: 9 rows", 1, 5, true, {3, 8}, "is 4 x 9 chunks, more than the game's 64 x 8"},
      {"Sonic 3: a foreground 101h wide",
       5,
       13,
       false,
       {1, 1, 0, 3, 0, 3, 0, 1},
       "a foreground of 257 x 3 chunks"},
      {"Sonic 3: 33 rows", 5, 13, false, {0, 6, 0, 3, 0, 33, 0, 1}, "a foreground of 6 x 33"},
      {"Sonic 3: more rows than 1000h bytes hold",
       5,
       13,
       false,
       {1, 0, 0, 3, 0, 16, 0, 1},
       "a foreground of 256 x 16 chunks and a background of 3 x 1"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> image = SyntheticLevelImage(c.game);
    const std::size_t layout = c.sonic1 ? sonic1_layout(image) : sonic3_layout(image);
    std::copy(c.header.begin(), c.header.end(),
              image.begin() + static_cast<std::ptrdiff_t>(layout));
    const PaletteStore store = SyntheticLevelStore(c.game, image.size());
    const LevelAct act = ActsOfEntry(store, c.entry, nullptr).at(0);
    const ActResult result = DrawAct(image, store, act);
    EXPECT_NE(result.Error.find(c.message_part), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("it is damaged"), std::string::npos) << result.Error;
    EXPECT_TRUE(result.Picture.Foreground.empty());
  }
  // The largest layouts the formats hold still draw.
  for (const int game : {1, 5}) {
    SCOPED_TRACE(game);
    const std::vector<std::uint8_t> image = SyntheticLevelImage(game, {1, true, true});
    const PaletteStore store = SyntheticLevelStore(game, image.size());
    const ActResult result =
        DrawAct(image, store, ActsOfEntry(store, game == 1 ? 5 : 13, nullptr).at(0));
    EXPECT_EQ(result.Error, "");
  }
}

} // namespace
