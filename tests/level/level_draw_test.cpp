// Opening acts of synthetic images of every format family and drawing them region by region,
// pixel for pixel against a drawing done the long way (every pixel looked up through chunk,
// block and tile): the whole act a region at a time, and regions drawn alone at block, chunk
// and region edges and at the act's last partial block, in each view; counts against the long
// way's pixels.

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

// A view pixel from the two planes' pixels, in the console's order, worked out here on its own.
std::uint8_t LongWayView(PlaneView planes, std::uint8_t fg, std::uint8_t bg)
{
  const auto value = [](std::uint8_t pixel) { return static_cast<std::uint8_t>(pixel & 0x7F); };
  const bool fg_opaque = value(fg) != PIXEL_TRANSPARENT;
  const bool bg_opaque = value(bg) != PIXEL_TRANSPARENT;
  switch (planes) {
  case PlaneView::Foreground:
    return value(fg);
  case PlaneView::Background:
    return value(bg);
  case PlaneView::Both:
    break;
  }
  if (fg_opaque && (fg & PIXEL_HIGH_PRIORITY))
    return value(fg);
  if (bg_opaque && (bg & PIXEL_HIGH_PRIORITY))
    return value(bg);
  return fg_opaque ? value(fg) : value(bg);
}

// The background's pixel that picture pixel (x, y) shows where the background stands at
// `place`: repeated along an axis that wraps, transparent past the layout along one that does
// not.
std::uint8_t LongWayBackground(const SyntheticActData& data, const PlanePlacement& place,
                               std::uint32_t x, std::uint32_t y)
{
  const auto coordinate = [](std::int64_t at, std::int64_t size, bool wrap) {
    return wrap ? ((at % size) + size) % size : at;
  };
  const std::int64_t px = coordinate(std::int64_t{x} + place.OffsetX,
                                     std::int64_t{data.BgColumns} * data.ChunkSize, place.WrapX);
  const std::int64_t py = coordinate(std::int64_t{y} + place.OffsetY,
                                     std::int64_t{data.BgRows} * data.ChunkSize, place.WrapY);
  if (px < 0 || py < 0)
    return PIXEL_TRANSPARENT;
  return LongWayPixel(data, true, static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
}

// Both planes of the act the long way, over the act's size, the background where the scene
// places it.
struct LongWayPlanes
{
  LongWayPlanes(const SyntheticActData& data, std::uint32_t w, std::uint32_t h,
                const PlanePlacement& background = {})
      : width(w), height(h), fg(std::size_t{w} * h), bg(fg.size())
  {
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        fg[std::size_t{y} * w + x] = LongWayPixel(data, false, x, y);
        bg[std::size_t{y} * w + x] = LongWayBackground(data, background, x, y);
      }
  }

  std::uint8_t View(PlaneView planes, std::uint32_t x, std::uint32_t y) const
  {
    const std::size_t at = std::size_t{y} * width + x;
    return LongWayView(planes, fg[at], bg[at]);
  }

  std::uint32_t width, height;
  std::vector<std::uint8_t> fg, bg;
};

constexpr PlaneView VIEWS[] = {PlaneView::Foreground, PlaneView::Background, PlaneView::Both};

// The differences between rectangle (x, y) of a view drawn into `drawn` (`stride` a row) and
// the long way, the first few reported.
int CountDifferences(const LongWayPlanes& planes, PlaneView view, std::uint32_t x, std::uint32_t y,
                     std::uint32_t width, std::uint32_t height, const std::uint8_t* drawn,
                     std::size_t stride)
{
  int differences = 0;
  for (std::uint32_t row = 0; row < height; ++row)
    for (std::uint32_t column = 0; column < width; ++column) {
      const std::uint8_t want = planes.View(view, x + column, y + row);
      const std::uint8_t got = drawn[row * stride + column];
      if (got != want && ++differences <= 3)
        ADD_FAILURE() << "view " << static_cast<int>(view) << " pixel (" << x + column << ", "
                      << y + row << "): drawn " << int(got) << ", expected " << int(want);
    }
  return differences;
}

struct DrawCase
{
  const char* what;
  int game;
  SyntheticLevelOptions options;
  std::uint8_t entry;
  std::size_t act_index; // into ViewsOfEntry's list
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
// Start (100, 120): camera (60, C0), limited to max Y (A0) where the layout is 384 high. The
// games of Sonic 3 & Knuckles, whose acts place their backgrounds as each zone does, have
// their own cases (sonic3k_views_test.cpp).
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
     0,
     "Casino Night Zone act 2",
     0x60,
     160},
    // Limits one pixel short: the act ends inside a tile, so its last block is cut.
    {"Sonic 1, cut short", 1, {1, true, false, true}, 5, 0, "Green Hill Zone act 1", 0x60, 0xC0},
    {"Sonic 2, cut short", 3, {1, true, false, true}, 12, 0, "Hill Top Zone act 1", 0x60, 159},
    {"Prototype, cut short", 4, {1, true, false, true}, 5, 0, "Green Hill Zone act 1", 0x60, 159},
};

TEST_P(DrawAct_, MatchesTheLongWayRegionByRegionAndAlone)
{
  const DrawCase& c = GetParam();
  const std::vector<std::uint8_t> image = SyntheticLevelImage(c.game, c.options);
  const PaletteStore store = SyntheticLevelStore(c.game, image.size());
  std::string why;
  const std::vector<EntryView> acts = ViewsOfEntry(store, c.entry, &why);
  ASSERT_GT(acts.size(), c.act_index) << why;
  const EntryView& act = acts[c.act_index];
  EXPECT_EQ(act.Name, c.act_name);
  SceneResult result = OpenView(image, store, act);
  ASSERT_EQ(result.Error, "");
  ASSERT_NE(result.Scene, nullptr);
  const std::shared_ptr<const LevelScene> scene = std::move(result.Scene);
  const SyntheticActData data =
      SyntheticAct(c.game, act.Zone, act.Act, act.Slot, act.Knuckles, c.options);
  const std::uint32_t width = scene->Width();
  const std::uint32_t height = scene->Height();
  EXPECT_EQ(width, static_cast<std::uint32_t>(data.MaxX) + 320);
  EXPECT_EQ(height, static_cast<std::uint32_t>(data.MaxY) + 224);
  EXPECT_EQ(scene->StartX(), c.start_x);
  EXPECT_EQ(scene->StartY(), c.start_y);
  // One band, or two where the act's water line lies inside it.
  ASSERT_EQ(scene->Bands().size(), act.HasWater() ? 2u : 1u);
  EXPECT_EQ(scene->Bands()[0].Lines, act.Lines);
  if (act.HasWater()) {
    EXPECT_EQ(scene->Bands()[1].Lines, act.Underwater);
  }
  const LongWayPlanes planes(data, width, height, scene->BackgroundPlace());

  // The whole act, one region after another through a cache that keeps two of them.
  for (const PlaneView view : VIEWS) {
    RegionCache regions(scene, 2);
    int differences = 0;
    for (std::uint32_t row = 0; row < regions.Rows(); ++row)
      for (std::uint32_t column = 0; column < regions.Columns(); ++column) {
        const std::uint8_t* region = regions.Region(column, row, {view, true});
        ASSERT_NE(region, nullptr);
        const std::uint32_t x = column * REGION_SIZE;
        const std::uint32_t y = row * REGION_SIZE;
        differences += CountDifferences(planes, view, x, y, std::min(REGION_SIZE, width - x),
                                        std::min(REGION_SIZE, height - y), region, REGION_SIZE);
      }
    EXPECT_EQ(differences, 0);
  }

  // Rectangles drawn alone, each by a scene that has drawn nothing before: across block and
  // chunk edges, across a region's corner, the act's last partial block and its last region.
  struct Rect
  {
    std::uint32_t x, y, w, h;
  };
  const std::uint32_t last_x = (width - 1) / REGION_SIZE * REGION_SIZE;
  const std::uint32_t last_y = (height - 1) / REGION_SIZE * REGION_SIZE;
  const Rect rects[] = {{0, 0, 1, 1},
                        {15, 15, 3, 3},
                        {7, 119, 10, 20},
                        {250, 250, 12, 12},
                        {width - 9, height - 7, 9, 7},
                        {last_x, last_y, width - last_x, height - last_y},
                        {c.start_x, c.start_y, START_VIEW_WIDTH, START_VIEW_HEIGHT}};
  for (const Rect& rect : rects) {
    SCOPED_TRACE(std::to_string(rect.x) + "," + std::to_string(rect.y));
    for (const PlaneView view : VIEWS) {
      const SceneResult alone = OpenView(image, store, act);
      ASSERT_NE(alone.Scene, nullptr);
      std::vector<std::uint8_t> drawn(std::size_t{rect.w} * rect.h, 0xEE);
      alone.Scene->ComposeView(rect.x, rect.y, rect.w, rect.h, {view, true}, drawn, rect.w);
      EXPECT_EQ(
          CountDifferences(planes, view, rect.x, rect.y, rect.w, rect.h, drawn.data(), rect.w), 0);
      const ScenePixel pixel = alone.Scene->PixelAt(rect.x, rect.y, {view, true});
      EXPECT_EQ(pixel.Value, planes.View(view, rect.x, rect.y));
    }
  }

  // Counts: the long way's pixels of each plane, priority aside.
  CellUsage want;
  for (std::size_t i = 0; i < planes.fg.size(); ++i) {
    if ((planes.fg[i] & 0x7F) < 64)
      ++want.Foreground[planes.fg[i] & 0x7F];
    if ((planes.bg[i] & 0x7F) < 64)
      ++want.Background[planes.bg[i] & 0x7F];
  }
  // Summed over the bands: each counts its own rows.
  CellUsage got;
  for (const CellUsage& band : scene->CountUsage())
    for (std::size_t cell = 0; cell < 64; ++cell) {
      got.Foreground[cell] += band.Foreground[cell];
      got.Background[cell] += band.Background[cell];
      got.Sprites[cell] += band.Sprites[cell];
    }
  EXPECT_EQ(got.Foreground, want.Foreground);
  EXPECT_EQ(got.Background, want.Background);
  EXPECT_EQ(got.Sprites, want.Sprites);
}

INSTANTIATE_TEST_SUITE_P(Games, DrawAct_, ::testing::ValuesIn(DRAW_CASES));

// The background away from where the layout stores it, as a scrolled background will stand:
// drawn and counted as the long way looks it up.
TEST(DrawAct, ABackgroundPlacedAwayDrawsAndCountsWhereItStands)
{
  for (int game : {1, 3, 4}) {
    SCOPED_TRACE(game);
    const std::vector<std::uint8_t> image = SyntheticLevelImage(game);
    const PaletteStore store = SyntheticLevelStore(game, image.size());
    const EntryView act = ViewsOfEntry(store, 5, nullptr).at(0);
    SceneResult result = OpenView(image, store, act);
    ASSERT_NE(result.Scene, nullptr);
    LevelScene& scene = *result.Scene;
    const SyntheticActData data = SyntheticAct(game, act.Zone, act.Act, act.Slot);
    const auto plane_width = static_cast<std::int64_t>(data.BgColumns * data.ChunkSize);
    const PlanePlacement place{77, -45, true, false};
    scene.PlaceBackground(place);
    std::vector<std::uint8_t> view(std::size_t{scene.Width()} * scene.Height());
    scene.ComposeView(0, 0, scene.Width(), scene.Height(), {PlaneView::Background, false}, view,
                      scene.Width());
    std::array<std::uint64_t, 64> want{};
    int differences = 0;
    for (std::uint32_t y = 0; y < scene.Height(); ++y)
      for (std::uint32_t x = 0; x < scene.Width(); ++x) {
        const std::int64_t px =
            ((std::int64_t{x} + place.OffsetX) % plane_width + plane_width) % plane_width;
        const std::int64_t py = std::int64_t{y} + place.OffsetY;
        const std::uint8_t pixel = py < 0 ? PIXEL_TRANSPARENT
                                          : LongWayPixel(data, true, static_cast<std::uint32_t>(px),
                                                         static_cast<std::uint32_t>(py));
        differences += view[std::size_t{y} * scene.Width() + x] != (pixel & 0x7F) ? 1 : 0;
        if ((pixel & 0x7F) < 64)
          ++want[pixel & 0x7F];
      }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(scene.CountUsage().at(0).Background, want);
  }
}

// A few pixels worked out by hand, so that the long way above is not the only judge.
TEST(DrawAct, FirstTileOfChunkZeroIsTileOneOnLineOneInFrontOfTheBackground)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  const SceneResult result = OpenView(image, store, ViewsOfEntry(store, 5, nullptr).at(0));
  ASSERT_NE(result.Scene, nullptr);
  std::vector<std::uint8_t> fg(32 * 8);
  std::vector<std::uint8_t> both(fg.size());
  result.Scene->ComposeView(0, 0, 32, 8, {PlaneView::Foreground, true}, fg, 32);
  result.Scene->ComposeView(0, 0, 32, 8, {PlaneView::Both, true}, both, 32);
  // Chunk 0 at the layout's corner, its block 0 unflipped; block 0's top-left word is tile 1,
  // line 1, no flips, high priority (every third block is): in front wherever it is opaque.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t color = SyntheticTilePixel(0, 1, x, y);
      EXPECT_EQ(fg[y * 32 + x], color == 0 ? PIXEL_TRANSPARENT : color) << x << "," << y;
      if (color != 0) {
        EXPECT_EQ(both[y * 32 + x], color) << x << "," << y;
      }
    }
  }
  // Block 1 (chunk 0's second block) is flipped horizontally by its chunk word: its
  // top-right 8x8 shows its word 0 (tile 5, line 2, tile flips 3 -> both) flipped again
  // horizontally, so only the vertical flip remains.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t color = SyntheticTilePixel(0, 5, x, 7 - y);
      const std::uint8_t value = color == 0 ? PIXEL_TRANSPARENT : 16 + color;
      EXPECT_EQ(fg[y * 32 + 16 + 8 + x], value) << x << "," << y;
    }
  }
}

std::vector<std::uint8_t> WholeView(const LevelScene& scene, PlaneView planes)
{
  std::vector<std::uint8_t> view(std::size_t{scene.Width()} * scene.Height());
  scene.ComposeView(0, 0, scene.Width(), scene.Height(), {planes, true}, view, scene.Width());
  return view;
}

TEST(DrawAct, AIZ1IntroAndMainSetsDiffer)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(5);
  const PaletteStore store = SyntheticLevelStore(5, image.size());
  const SceneResult intro = OpenView(image, store, ViewsOfEntry(store, 11, nullptr).at(0));
  const SceneResult main = OpenView(image, store, ViewsOfEntry(store, 43, nullptr).at(0));
  ASSERT_NE(intro.Scene, nullptr);
  ASSERT_NE(main.Scene, nullptr);
  EXPECT_NE(WholeView(*intro.Scene, PlaneView::Foreground),
            WholeView(*main.Scene, PlaneView::Foreground));
  EXPECT_EQ(ViewsOfEntry(store, 43, nullptr).at(0).Slot, 26);
}

TEST(LevelImage, ActsThatShareDataDecodeItOnce)
{
  const std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  LevelImage level(image, store);
  const std::vector<EntryView> acts = ViewsOfEntry(store, 5, nullptr);
  ASSERT_EQ(acts.size(), 2u);
  ASSERT_EQ(level.Open(acts[0]).Error, "");
  const std::size_t after_first = level.DecodedStreams();
  ASSERT_EQ(level.Open(acts[1]).Error, "");
  EXPECT_EQ(level.DecodedStreams(), after_first); // art, blocks, chunks and layout again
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
    {"a load-cue list that is no list", // list 1, after the table of 32 and list 0
     1,
     {},
     5,
     0x1D612 + 72,
     {0x00, 0xFF},
     "load-cue list 1 at 0x1D65A holds 256 entries"},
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
  EntryView act;
  if (c.entry != 0) {
    act = ViewsOfEntry(store, c.entry, nullptr).at(0);
  } else { // drawn as asked even though ViewsOfEntry refuses it
    act.Name = "Hydrocity Zone act 1";
    act.Entry = 13;
    act.Zone = 1;
    act.Slot = 2;
  }
  const SceneResult result = OpenView(image, store, act);
  EXPECT_NE(result.Error.find("Entry " + std::to_string(act.Entry)), std::string::npos)
      << result.Error;
  EXPECT_NE(result.Error.find(act.Name), std::string::npos) << result.Error;
  EXPECT_NE(result.Error.find(c.message_part), std::string::npos) << result.Error;
  EXPECT_EQ(result.Scene, nullptr);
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
  const SceneResult result = OpenView(image, store, ViewsOfEntry(store, 5, nullptr).at(0));
  ASSERT_NE(result.Scene, nullptr);
  for (const std::uint8_t pixel : WholeView(*result.Scene, PlaneView::Both))
    ASSERT_EQ(pixel, PIXEL_TRANSPARENT);
  EXPECT_EQ(result.Scene->CountUsage().at(0).Foreground, (std::array<std::uint64_t, 64>{}));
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
        for (const EntryView& act : ViewsOfEntry(store, entry, nullptr)) {
          const SceneResult result = OpenView(image, store, act);
          if (!result.Error.empty()) {
            EXPECT_NE(result.Error.find("Entry"), std::string::npos);
          } else {
            EXPECT_NE(result.Scene, nullptr);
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
    const EntryView act = ViewsOfEntry(store, c.entry, nullptr).at(0);
    const SceneResult result = OpenView(image, store, act);
    EXPECT_NE(result.Error.find(c.message_part), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("it is damaged"), std::string::npos) << result.Error;
    EXPECT_EQ(result.Scene, nullptr);
  }
  // The largest layouts the formats hold still draw.
  for (const int game : {1, 5}) {
    SCOPED_TRACE(game);
    const std::vector<std::uint8_t> image = SyntheticLevelImage(game, {1, true, true});
    const PaletteStore store = SyntheticLevelStore(game, image.size());
    const SceneResult result =
        OpenView(image, store, ViewsOfEntry(store, game == 1 ? 5 : 13, nullptr).at(0));
    EXPECT_EQ(result.Error, "");
  }
}

} // namespace
