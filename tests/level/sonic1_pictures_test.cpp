// Sonic 1's pictures on synthetic images of both releases: what each entry paints, where the
// first frame's cameras and backgrounds stand, the water line, the animated art's first frames,
// the ending's own art, and each of the game's screens and sprite sheets against a drawing done
// the long way from the synthetic image's rules.

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

#include "level/level_games.h"
#include "level/level_picture.h"
#include "level/sonic1_tables.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/sonic1_images.h"

namespace {

using namespace sonic1_synthetic;

struct Image
{
  explicit Image(int game_number)
      : game(game_number), bytes(SyntheticLevelImage(game_number)),
        store(SyntheticLevelStore(game_number, bytes.size()))
  {}
  int game;
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
};

EntryView ViewOf(const PaletteStore& store, std::uint8_t entry, std::size_t index)
{
  std::string why;
  const std::vector<EntryView> views = ViewsOfEntry(store, entry, &why);
  EXPECT_GT(views.size(), index) << why;
  return views.size() > index ? views[index] : EntryView{};
}

// The planes alone: sprites, where a scene has them, are another layer's business.
std::vector<std::uint8_t> WholeView(const LevelScene& scene, PlaneView planes)
{
  std::vector<std::uint8_t> view(std::size_t{scene.Width()} * scene.Height());
  scene.ComposeView(0, 0, scene.Width(), scene.Height(), {planes, false}, view, scene.Width());
  return view;
}

// -------------------------------------------------------------------------------------------
// What each entry paints.

struct EntryCase
{
  std::uint8_t entry;
  std::vector<std::string> names;
  ViewKind kind;
  ScreenLines lines;     // of the first view
  ScreenLines water;     // of the first view
  std::uint8_t backdrop; // of the first view
  bool note;             // the first view has a note
};

const std::vector<EntryCase>& EntryCases()
{
  constexpr ViewKind ACT = ViewKind::Act;
  constexpr ViewKind SCREEN = ViewKind::Screen;
  static const std::vector<EntryCase> cases = {
      {1, {"SEGA screen"}, SCREEN, {{{1, 1}, {1, 2}, {1, 3}, {1, 4}}}, {}, 0, true},
      {2, {"Title screen"}, SCREEN, {{{2, 1}, {2, 2}, {2, 3}, {2, 4}}}, {}, 32, true},
      {3, {"Level select"}, SCREEN, {{{3, 1}, {3, 2}, {3, 3}, {3, 4}}}, {}, 32, true},
      {4, {"Green Hill Zone act 1"}, ACT, {{{4, 1}, {5, 1}, {5, 2}, {5, 3}}}, {}, 32, true},
      {5,
       {"Green Hill Zone act 1", "Green Hill Zone act 2", "Green Hill Zone act 3"},
       ACT,
       {{{4, 1}, {5, 1}, {5, 2}, {5, 3}}},
       {},
       32,
       false},
      {6,
       {"Labyrinth Zone act 1", "Labyrinth Zone act 2", "Labyrinth Zone act 3"},
       ACT,
       {{{4, 1}, {6, 1}, {6, 2}, {6, 3}}},
       {{{16, 1}, {12, 2}, {12, 3}, {12, 4}}},
       32,
       false},
      {11,
       {"Special stage blocks", "Special stage (birds)", "Special stage (fish)",
        "Special stage (first frame)"},
       SCREEN,
       {{{11, 1}, {11, 2}, {11, 3}, {11, 4}}},
       {},
       32,
       true},
      {12,
       {"Labyrinth Zone act 1 (water)", "Labyrinth Zone act 2 (water)",
        "Labyrinth Zone act 3 (water)"},
       ACT,
       {{{4, 1}, {6, 1}, {6, 2}, {6, 3}}},
       {{{16, 1}, {12, 2}, {12, 3}, {12, 4}}},
       32,
       true},
      {13,
       {"Scrap Brain Zone act 3"},
       ACT,
       {{{4, 1}, {13, 1}, {13, 2}, {13, 3}}},
       {{{17, 1}, {14, 2}, {14, 3}, {14, 4}}},
       32,
       false},
      {14,
       {"Scrap Brain Zone act 3 (water)"},
       ACT,
       {{{4, 1}, {13, 1}, {13, 2}, {13, 3}}},
       {{{17, 1}, {14, 2}, {14, 3}, {14, 4}}},
       32,
       true},
      {15,
       {"Scrap Brain Zone act 2", "Final Zone"},
       ACT,
       {{{4, 1}, {15, 1}, {15, 2}, {15, 3}}},
       {},
       32,
       false},
      {16,
       {"Labyrinth Zone act 1 (water)", "Labyrinth Zone act 2 (water)",
        "Labyrinth Zone act 3 (water)"},
       ACT,
       {{{4, 1}, {6, 1}, {6, 2}, {6, 3}}},
       {{{16, 1}, {12, 2}, {12, 3}, {12, 4}}},
       32,
       true},
      {17,
       {"Scrap Brain Zone act 3 (water)"},
       ACT,
       {{{4, 1}, {13, 1}, {13, 2}, {13, 3}}},
       {{{17, 1}, {14, 2}, {14, 3}, {14, 4}}},
       32,
       true},
      {18,
       {"Special stage results (art)"},
       SCREEN,
       {{{18, 1}, {18, 2}, {18, 3}, {18, 4}}},
       {},
       32,
       true},
      {19, {"Continue screen (art)"}, SCREEN, {{{19, 1}, {19, 2}, {}, {}}}, {}, 0, true},
      {20,
       {"Ending act 1", "Ending act 2"},
       ACT,
       {{{4, 1}, {20, 2}, {20, 3}, {20, 4}}},
       {},
       32,
       true},
  };
  return cases;
}

TEST(Sonic1Views, EveryEntryPaintsWhatTheGameShowsWithIt)
{
  for (const int game : {1, 2}) {
    const PaletteStore store = SyntheticLevelStore(game, 0x80000);
    for (const EntryCase& c : EntryCases()) {
      SCOPED_TRACE("game " + std::to_string(game) + " entry " + std::to_string(c.entry));
      std::string why;
      const std::vector<EntryView> views = ViewsOfEntry(store, c.entry, &why);
      std::vector<std::string> names;
      for (const EntryView& view : views)
        names.push_back(view.Name);
      EXPECT_EQ(names, c.names);
      ASSERT_FALSE(views.empty()) << why;
      for (const EntryView& view : views) {
        EXPECT_EQ(view.Entry, c.entry);
        EXPECT_EQ(view.Kind, c.kind);
      }
      EXPECT_EQ(views[0].Lines, c.lines);
      EXPECT_EQ(views[0].Underwater, c.water);
      EXPECT_EQ(views[0].Backdrop, c.backdrop);
      EXPECT_EQ(!views[0].Note.empty(), c.note) << views[0].Note;
    }
    // The zone entries not above paint their three acts each; no entry is left out.
    for (std::uint8_t entry = 1; entry <= 20; ++entry)
      EXPECT_FALSE(ViewsOfEntry(store, entry, nullptr).empty()) << int{entry};
  }
}

// Every view of every entry opens on both releases, and on images cut short it fails with a
// sentence naming the entry, never a crash.
TEST(Sonic1Views, EveryViewOpensAndACutImageOnlyFails)
{
  for (const int game : {1, 2}) {
    const Image image(game);
    for (std::uint8_t entry = 1; entry <= 20; ++entry) {
      for (const EntryView& view : ViewsOfEntry(image.store, entry, nullptr)) {
        SCOPED_TRACE(std::to_string(game) + " " + view.Name);
        const SceneResult opened = OpenView(image.bytes, image.store, view);
        ASSERT_EQ(opened.Error, "");
        ASSERT_NE(opened.Scene, nullptr);
        EXPECT_GE(opened.Scene->Width(), START_VIEW_WIDTH);
        EXPECT_GE(opened.Scene->Height(), START_VIEW_HEIGHT);
        for (const std::size_t keep : {std::size_t{0x3000}, std::size_t{0x1E000},
                                       std::size_t{0x40000}, std::size_t{0x61000}}) {
          const SceneResult cut = OpenView(std::span(image.bytes).first(keep), image.store, view);
          if (!cut.Error.empty()) {
            EXPECT_NE(cut.Error.find("Entry " + std::to_string(entry)), std::string::npos)
                << cut.Error;
            EXPECT_EQ(cut.Scene, nullptr);
          }
        }
      }
    }
  }
}

// -------------------------------------------------------------------------------------------
// The first frame of an act: its camera, and its background where the zone's own scroll
// routine puts it (it was drawn at the foreground's camera, unscrolled: Green Hill's one row of
// background lay far above its camera and the view showed only the backdrop).

struct CameraCase
{
  const char* what;
  int game;
  std::uint8_t entry;
  std::size_t index;
  std::uint16_t start_x, start_y;
  std::uint16_t max_x, max_y;
  std::int32_t camera_x, camera_y; // the first frame's
  std::int32_t bg_x, bg_y;         // the background's camera
};

std::ostream& operator<<(std::ostream& out, const CameraCase& c)
{
  return out << c.what;
}

class FirstFrame : public ::testing::TestWithParam<CameraCase>
{};

const CameraCase CAMERA_CASES[] = {
    {"REV00 Green Hill: row 26 less the camera's row in 800h, over 20", 1, 5, 0, 0x100, 0x3B0,
     0x2A0, 0x300, 0x60, 0x300, 0x60, 0x0E},
    {"REV01 Green Hill: 20 less it, never below 0", 2, 5, 0, 0x100, 0x7B0, 0x2A0, 0x7FF, 0x60,
     0x750, 0x60, 0},
    {"REV01 Green Hill high up", 2, 5, 1, 0x100, 0x100, 0x2A0, 0x300, 0x60, 0xA0, 0x60, 0x1B},
    {"a start near the left edge: the camera stops at 0", 1, 5, 0, 0x50, 0x40, 0x2A0, 0x300, 0, 0,
     0, 0x26},
    {"a start past the right and bottom limits: the camera stops at them", 1, 7, 0, 0x500, 0x400,
     0x2A0, 0x1D0, 0x2A0, 0x1D0, 0x2A0, 0x206},
    {"Labyrinth: half the camera's row", 2, 6, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60, 0xC0, 0x60,
     0x60},
    {"Marble: 200 until camera row 1C8", 1, 7, 1, 0x100, 0x200, 0x2A0, 0x300, 0x60, 0x1A0, 0x60,
     0x200},
    {"Marble below 1C8: three quarters of the rows past it", 2, 7, 0, 0x100, 0x2C0, 0x2A0, 0x300,
     0x60, 0x260, 0x60, 0x272},
    {"REV00 Star Light: half the camera's X", 1, 8, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60, 0xC0, 0x30,
     0x120},
    {"REV01 Star Light: X at 0", 2, 8, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60, 0xC0, 0, 0x120},
    {"REV00 Spring Yard: 30h/100h of the camera's row", 1, 9, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60,
     0xC0, 0x60, 0x24},
    {"REV01 Spring Yard: one more", 2, 9, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60, 0xC0, 0x60, 0x25},
    {"REV00 Scrap Brain: an eighth", 1, 10, 0, 0x100, 0x11F, 0x2A0, 0x120, 0x60, 0xBF, 0x60, 0x17},
    {"REV01 Scrap Brain: an eighth of the row in 8s, and one", 2, 15, 1, 0x100, 0x11F, 0x2A0, 0x120,
     0x60, 0xBF, 0x60, 0x18},
    {"Scrap Brain act 3 is Labyrinth's", 1, 13, 0, 0x100, 0x120, 0x2A0, 0x120, 0x60, 0xC0, 0x60,
     0x60},
    {"REV00 ending: Green Hill's rule", 1, 20, 0, 0x200, 0x120, 0x2A0, 0x120, 0x160, 0xC0, 0x160,
     0x20},
    {"REV01 ending: half the camera's X", 2, 20, 1, 0x200, 0x120, 0x2A0, 0x120, 0x160, 0xC0, 0xB0,
     0x1A},
};

TEST_P(FirstFrame, CameraAndBackgroundStandWhereTheGamePutsThem)
{
  const CameraCase& c = GetParam();
  Image image(c.game);
  const EntryView view = ViewOf(image.store, c.entry, c.index);
  const Sonic1Tables& t = Sonic1TablesOf(static_cast<std::uint8_t>(c.game));
  const std::size_t slot = view.Zone * 4u + view.Act;
  const auto put = [&image](std::size_t at, std::uint16_t word) {
    image.bytes[at] = static_cast<std::uint8_t>(word >> 8);
    image.bytes[at + 1] = static_cast<std::uint8_t>(word);
  };
  put(t.start + 4 * slot, c.start_x);
  put(t.start + 4 * slot + 2, c.start_y);
  put(t.size + 12 * slot + 4, c.max_x);
  put(t.size + 12 * slot + 8, c.max_y);

  DecodeCache cache;
  LevelData data;
  ASSERT_EQ(LoadLevelData(image.bytes, image.store, view, cache, data), "");
  EXPECT_EQ(data.CameraX, c.camera_x);
  EXPECT_EQ(data.CameraY, c.camera_y);
  EXPECT_EQ(data.BackgroundX, c.bg_x);
  EXPECT_EQ(data.BackgroundY, c.bg_y);

  // The scene: the background as far from its camera as the picture from the foreground's.
  const SceneResult opened = OpenView(image.bytes, image.store, view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  const auto start_x =
      std::min<std::int32_t>(c.camera_x, static_cast<std::int32_t>(scene.Width()) - 320);
  const auto start_y =
      std::min<std::int32_t>(c.camera_y, static_cast<std::int32_t>(scene.Height()) - 224);
  EXPECT_EQ(scene.StartX(), static_cast<std::uint32_t>(std::max(start_x, 0)));
  EXPECT_EQ(scene.StartY(), static_cast<std::uint32_t>(std::max(start_y, 0)));
  EXPECT_EQ(scene.BackgroundPlace(),
            (PlanePlacement{c.bg_x - c.camera_x, c.bg_y - c.camera_y, false, false}));
}

INSTANTIATE_TEST_SUITE_P(Sonic1, FirstFrame, ::testing::ValuesIn(CAMERA_CASES));

// -------------------------------------------------------------------------------------------
// Water: the line at the act's starting height from the game's table, the underwater lines
// below it, each band counted apart.

struct WaterCase
{
  const char* what;
  int game;
  std::uint8_t entry;
  std::size_t index;
  std::int32_t water;    // the band's top; -1: the line lies below the picture
  std::uint32_t start_y; // the view's top
};

std::ostream& operator<<(std::ostream& out, const WaterCase& c)
{
  return out << c.what;
}

class Water : public ::testing::TestWithParam<WaterCase>
{};

const WaterCase WATER_CASES[] = {
    {"Labyrinth 1 in its zone's entry: the start view shows the line", 1, 6, 0, 0x100, 0xC0},
    {"the same act for its water palette opens at the same place", 2, 12, 0, 0x100, 0xC0},
    {"Labyrinth 2: the line at 180h, in the start view", 1, 16, 1, 0x180, 0xC0},
    {"Labyrinth 3: the line below the act; no band", 2, 12, 2, -1, 0xC0},
    {"Scrap Brain 3 in its zone's entry: the line above the start view", 1, 13, 0, 0x80, 0xC0},
    {"... and for its water palette: the view opens at the line", 2, 14, 0, 0x80, 0x10},
    {"... and for Sonic's underwater palette too", 1, 17, 0, 0x80, 0x10},
};

TEST_P(Water, TheLineLiesAtTheStartingHeightAndSplitsTheColors)
{
  const WaterCase& c = GetParam();
  const Image image(c.game);
  const EntryView view = ViewOf(image.store, c.entry, c.index);
  const SceneResult opened = OpenView(image.bytes, image.store, view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  EXPECT_EQ(scene.StartY(), c.start_y);
  const std::vector<ColorBand>& bands = scene.Bands();
  ASSERT_EQ(bands.size(), c.water < 0 ? 1u : 2u);
  EXPECT_EQ(bands[0].Lines, view.Lines);
  if (c.water < 0)
    return;
  EXPECT_EQ(bands[1].Top, static_cast<std::uint32_t>(c.water));
  EXPECT_EQ(bands[1].Lines, view.Underwater);
  EXPECT_EQ(scene.BandOfRow(static_cast<std::uint32_t>(c.water) - 1), 0u);
  EXPECT_EQ(scene.BandOfRow(static_cast<std::uint32_t>(c.water)), 1u);
  // Each band counts its own rows: below the line, the foreground's pixels from there down.
  const std::vector<std::uint8_t> fg = WholeView(scene, PlaneView::Foreground);
  std::array<std::uint64_t, 64> below{};
  for (std::size_t i = std::size_t{scene.Width()} * static_cast<std::size_t>(c.water);
       i < fg.size(); ++i)
    if (fg[i] < 64)
      ++below[fg[i]];
  EXPECT_EQ(scene.CountUsage().at(1).Foreground, below);
  // The colors: above the line the zone's, below it the water's.
  const std::vector<BandColors> colors = ColorsOfScene(image.store, scene);
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].Colors, ColorsOfLines(image.store, view.Lines));
  EXPECT_EQ(colors[1].Colors, ColorsOfLines(image.store, view.Underwater));
  EXPECT_NE(colors[0].Colors[2 * 16 + 5], colors[1].Colors[2 * 16 + 5]);
}

INSTANTIATE_TEST_SUITE_P(Sonic1, Water, ::testing::ValuesIn(WATER_CASES));

// -------------------------------------------------------------------------------------------
// The ending's acts: the ending loads its own list of art (Green Hill's among it); the level
// header's lists are empty (they drew one flat color).

TEST(Sonic1Ending, DrawsFromTheEndingsOwnArtWithSonicsLineOne)
{
  for (const int game : {1, 2}) {
    SCOPED_TRACE(game);
    const Image image(game);
    const EntryView ending = ViewOf(image.store, 20, 0);
    const EntryView green_hill = ViewOf(image.store, 5, 0);
    const SceneResult end = OpenView(image.bytes, image.store, ending);
    const SceneResult ghz = OpenView(image.bytes, image.store, green_hill);
    ASSERT_NE(end.Scene, nullptr) << end.Error;
    ASSERT_NE(ghz.Scene, nullptr) << ghz.Error;
    // The synthetic image gives every act one layout, blocks and chunks: with Green Hill's art
    // the ending's foreground is Green Hill's, pixel for pixel.
    EXPECT_EQ(WholeView(*end.Scene, PlaneView::Foreground),
              WholeView(*ghz.Scene, PlaneView::Foreground));
    EXPECT_EQ(end.Scene->Bands().at(0).Lines[0], (LineSource{4, 1}));
    EXPECT_EQ(end.Scene->Bands().at(0).Lines[3], (LineSource{20, 4}));
    // And the list's own object art.
    DecodeCache cache;
    LevelData data;
    ASSERT_EQ(LoadLevelData(image.bytes, image.store, ending, cache, data), "");
    const std::vector<std::uint8_t> object = ArtBytes(ENDING_OBJECT_ART);
    EXPECT_TRUE(
        std::equal(object.begin(), object.end(), data.Vram.begin() + ENDING_OBJECT_ART.first * 32));
  }
}

// -------------------------------------------------------------------------------------------
// Animated art: the game copies each animation's first frame into slots the level art leaves
// empty (Green Hill's flowers and waterfalls showed as holes).

// `tiles` tiles of `art` from its tile `from`.
std::vector<std::uint8_t> Frame(const Art& art, std::size_t from, std::size_t tiles)
{
  const std::vector<std::uint8_t> bytes = ArtBytes(art);
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from * 32),
          bytes.begin() + static_cast<std::ptrdiff_t>((from + tiles) * 32)};
}

TEST(Sonic1AnimatedArt, EachSlotHoldsTheFirstFrame)
{
  struct Slot
  {
    std::uint16_t tile;
    std::vector<std::uint8_t> bytes;
  };
  // The magma: frame 1's 32 x 32 pixels (16 bytes a row) as four strips of four tiles, each
  // strip 8 pixels of every row.
  const std::vector<std::uint8_t> magma_frame = Frame(MZ_MAGMA, 16, 16);
  std::vector<std::uint8_t> magma;
  for (std::size_t strip = 0; strip < 4; ++strip)
    for (std::size_t row = 0; row < 32; ++row)
      for (std::size_t k = 0; k < 4; ++k)
        magma.push_back(magma_frame[row * 16 + strip * 4 + k]);
  const std::vector<std::uint8_t> smoke = Frame(SBZ_SMOKE, 0, 6);
  std::vector<std::uint8_t> flowers(ArtBytes(ENDING_FLOWERS));
  const auto part = [&flowers](std::size_t from) {
    return std::vector<std::uint8_t>(flowers.begin() + static_cast<std::ptrdiff_t>(from),
                                     flowers.begin() + static_cast<std::ptrdiff_t>(from + 0x200));
  };
  const struct
  {
    std::uint8_t entry;
    std::size_t index;
    std::vector<Slot> slots;
  } CASES[] = {
      {5,
       0,
       {{0x378, Frame(GHZ_WATERFALL, 0, 8)},
        {0x35C, Frame(GHZ_BIG_FLOWER, 0, 16)},
        {0x36C, Frame(GHZ_SMALL_FLOWER, 0, 12)}}},
      {7, 1, {{0x2E2, Frame(MZ_LAVA, 8, 8)}, {0x2D2, magma}, {0x2F2, Frame(MZ_TORCH, 0, 6)}}},
      {10, 0, {{0x448, smoke}, {0x44E, smoke}, {0x454, smoke}, {0x45A, smoke}}},
      {20,
       1,
       {{0x35C, Frame(GHZ_BIG_FLOWER, 0, 16)},
        {0x36C, Frame(GHZ_SMALL_FLOWER, 0, 12)},
        {0x390, part(0)},
        {0x380, part(0x400)},
        {0x340, part(0xA00)}}},
      // Labyrinth animates nothing: Green Hill's slots stay as its art leaves them, empty.
      {6, 0, {{0x35C, std::vector<std::uint8_t>(16 * 32, 0)}}},
  };
  for (const int game : {1, 2}) {
    const Image image(game);
    for (const auto& c : CASES) {
      SCOPED_TRACE(std::to_string(game) + " entry " + std::to_string(c.entry));
      DecodeCache cache;
      LevelData data;
      ASSERT_EQ(LoadLevelData(image.bytes, image.store, ViewOf(image.store, c.entry, c.index),
                              cache, data),
                "");
      for (const Slot& slot : c.slots) {
        SCOPED_TRACE(slot.tile);
        EXPECT_TRUE(
            std::equal(slot.bytes.begin(), slot.bytes.end(), data.Vram.begin() + slot.tile * 32));
      }
    }
  }
}

// -------------------------------------------------------------------------------------------
// Screens, against the long way: planes of name-table words over video memory as the rules of
// the synthetic image give them, scrolled, composed in the console's order.

struct LongWayPlane
{
  std::uint32_t columns = 64;
  std::uint32_t rows = 32;
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(64 * 32, 0);
  std::int32_t x = 0; // scroll: screen (0, 0) shows this plane pixel
  std::int32_t y = 0;

  void Put(std::uint32_t column, std::uint32_t row, std::uint32_t width,
           std::span<const std::uint16_t> from)
  {
    for (std::size_t k = 0; k < from.size(); ++k)
      words[((row + k / width) % rows) * columns + (column + k % width) % columns] = from[k];
  }
  // The plane's pixel (a cell 0-63 with the priority bit, or 64) at screen (sx, sy).
  std::uint8_t Pixel(const std::vector<std::uint8_t>& vram, std::uint32_t sx,
                     std::uint32_t sy) const
  {
    const auto wrap = [](std::int64_t v, std::int64_t m) { return ((v % m) + m) % m; };
    const auto px = static_cast<std::uint32_t>(wrap(std::int64_t{sx} + x, columns * 8));
    const auto py = static_cast<std::uint32_t>(wrap(std::int64_t{sy} + y, rows * 8));
    const std::uint16_t word = words[(py / 8) * columns + px / 8];
    std::uint32_t tx = px % 8;
    std::uint32_t ty = py % 8;
    if (word & 0x0800)
      tx = 7 - tx;
    if (word & 0x1000)
      ty = 7 - ty;
    const std::uint8_t pair = vram[(word & 0x7FFu) * 32 + ty * 4 + tx / 2];
    const std::uint8_t color = tx % 2 == 0 ? pair >> 4 : pair & 15;
    if (color == 0)
      return 64;
    return static_cast<std::uint8_t>((((word >> 13) & 3) * 16 + color) |
                                     (word & 0x8000 ? 0x80 : 0));
  }
};

// The view of planes A and B over `vram`, `height` rows: a high pixel in front of every low
// one, plane A in front of plane B among equals.
std::vector<std::uint8_t> LongWayScreen(const LongWayPlane& a, const LongWayPlane& b,
                                        const std::vector<std::uint8_t>& vram,
                                        std::uint32_t height = 224)
{
  std::vector<std::uint8_t> view(std::size_t{320} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < 320; ++x) {
      const std::uint8_t fa = a.Pixel(vram, x, y);
      const std::uint8_t fb = b.Pixel(vram, x, y);
      const bool opaque_a = (fa & 0x7F) != 64;
      const bool opaque_b = (fb & 0x7F) != 64;
      std::uint8_t shown = 64;
      if (opaque_a && (fa & 0x80))
        shown = fa & 0x7F;
      else if (opaque_b && (fb & 0x80))
        shown = fb & 0x7F;
      else if (opaque_a)
        shown = fa & 0x7F;
      else if (opaque_b)
        shown = fb & 0x7F;
      view[std::size_t{y} * 320 + x] = shown;
    }
  return view;
}

void PutArt(std::vector<std::uint8_t>& vram, const Art& art)
{
  const std::vector<std::uint8_t> bytes = ArtBytes(art);
  std::copy(bytes.begin(), bytes.end(), vram.begin() + art.first * 32);
}

// The screen's view of `game` against the long way; the differences counted, a few reported.
void ExpectScreen(int game, std::uint8_t entry, std::size_t index, const LongWayPlane& a,
                  const LongWayPlane& b, const std::vector<std::uint8_t>& vram)
{
  const Image image(game);
  const EntryView view = ViewOf(image.store, entry, index);
  const SceneResult opened = OpenView(image.bytes, image.store, view);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  ASSERT_EQ(scene.Width(), 320u);
  ASSERT_GE(scene.Height(), 224u);
  EXPECT_EQ(scene.Bands().at(0).Lines, view.Lines);
  EXPECT_EQ(scene.Bands().at(0).Backdrop, view.Backdrop);
  const std::vector<std::uint8_t> want = LongWayScreen(a, b, vram, scene.Height());
  const std::vector<std::uint8_t> got = WholeView(scene, PlaneView::Both);
  int differences = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i] && ++differences <= 3)
      ADD_FAILURE() << view.Name << " pixel (" << i % 320 << ", " << i / 320 << "): drawn "
                    << int{got[i]} << ", expected " << int{want[i]};
  EXPECT_EQ(differences, 0) << view.Name;
}

TEST(Sonic1Screens, SegaLogo)
{
  const std::vector<std::uint16_t> map = SegaMap();
  LongWayPlane a;
  LongWayPlane b;
  b.Put(8, 0xA, 24, std::span(map).first(24 * 8));
  a.Put(0, 0, 40, std::span(map).subspan(24 * 8, 40 * 28));
  std::vector<std::uint8_t> vram(0x10000, 0);
  PutArt(vram, SEGA_ART);
  for (const int game : {1, 2})
    ExpectScreen(game, 1, 0, a, b, vram);
}

// The screen settles in the colors of the shine's last step, read from the image: line 1
// colors 2-6 and the logo's one color in lines 2-4; line 1 color 1 stays the entry's.
TEST(Sonic1Screens, SegaSettlesInTheShinesColors)
{
  for (const int game : {1, 2}) {
    const Image image(game);
    const SceneResult opened = OpenView(image.bytes, image.store, ViewOf(image.store, 1, 0));
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    const ColorBand& band = opened.Scene->Bands().at(0);
    const std::uint64_t last = Sonic1TablesOf(static_cast<std::uint8_t>(game)).sega_shine + 0x24;
    EXPECT_EQ(band.Code[0].At, last);
    EXPECT_EQ(band.Code[0].Mask, 0x7Cu);
    for (unsigned color = 2; color <= 6; ++color)
      EXPECT_EQ(band.Code[0].Words[color],
                SegaShineWord(static_cast<std::uint16_t>(18 + color - 2)));
    for (std::size_t line = 1; line < 4; ++line) {
      EXPECT_EQ(band.Code[line].Mask, 0xFFFEu);
      EXPECT_EQ(band.Code[line].Words[15], SegaShineWord(23));
    }
    const ViewColors colors = ColorsOfBand(image.store, band);
    const ViewColors entry = ColorsOfLines(image.store, band.Lines, band.Backdrop);
    EXPECT_EQ(colors[1], entry[1]);
    EXPECT_EQ(colors[16 + 5], colors[48 + 9]);
  }
}

// The word of cell (column, row) of Green Hill's background in the synthetic image, the long
// way: chunk, then block with the chunk's flips, then tile with both.
std::uint16_t GreenHillBackgroundWord(std::uint32_t column, std::uint32_t row)
{
  const SyntheticActData data = SyntheticAct(1, 0, 0, 0);
  const std::uint32_t cx = column / 32;
  const std::uint32_t cy = row / 32;
  if (cx >= data.BgColumns || cy >= data.BgRows)
    return 0;
  const std::int16_t chunk = data.Bg[cy * data.BgColumns + cx];
  if (chunk < 0)
    return 0;
  const auto word = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  };
  const std::uint16_t chunk_word =
      word(data.Chunks,
           (static_cast<std::size_t>(chunk) * 256 + (row % 32 / 2) * 16 + column % 32 / 2) * 2);
  const bool hflip = chunk_word & 0x0800;
  const bool vflip = chunk_word & 0x1000;
  const std::uint32_t tx = (column % 2) ^ (hflip ? 1u : 0u);
  const std::uint32_t ty = (row % 2) ^ (vflip ? 1u : 0u);
  std::uint16_t tile = word(data.Blocks, (chunk_word & 0x3FFu) * 8 + (ty * 2 + tx) * 2);
  return static_cast<std::uint16_t>(tile ^ (hflip ? 0x0800 : 0) ^ (vflip ? 0x1000 : 0));
}

struct TitlePlanes
{
  LongWayPlane a, b;
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(0x10000, 0);
};

TitlePlanes Title(int game)
{
  TitlePlanes title;
  title.a.Put(3, 4, 34, TitleMap());
  title.a.y = 0x300;
  for (std::uint32_t row = 0; row < 32; ++row)
    for (std::uint32_t column = 0; column < 64; ++column)
      title.b.words[row * 64 + column] = GreenHillBackgroundWord(column, row);
  // Green Hill act 1's first camera row is 300h: the background's row, per release.
  title.b.y = game == 1 ? 0x26 - 0x18 : 0x20 - 0x18;
  for (const Art& art : {GHZ_FIRST_ART, TITLE_ART, TITLE_SONIC_ART, TITLE_TM_ART, MENU_FONT})
    PutArt(title.vram, art);
  return title;
}

TEST(Sonic1Screens, TitleScreenOverGreenHillsBackground)
{
  for (const int game : {1, 2}) {
    const TitlePlanes title = Title(game);
    ExpectScreen(game, 2, 0, title.a, title.b, title.vram);
  }
}

TEST(Sonic1Screens, LevelSelectOverTheTitlesEmblem)
{
  for (const int game : {1, 2}) {
    TitlePlanes title = Title(game);
    title.a.y = 0;
    title.b = LongWayPlane{};
    const std::vector<std::uint8_t> text = MenuText();
    for (std::uint32_t line = 0; line < 21; ++line)
      for (std::uint32_t k = 0; k < 24; ++k) {
        const std::uint8_t c = text[line * 24 + k];
        const std::uint16_t word =
            c & 0x80 ? 0 : static_cast<std::uint16_t>((line == 0 ? 0xC680 : 0xE680) + c);
        title.b.words[(4 + line) * 64 + 8 + k] = word;
      }
    title.b.words[0x18 * 64 + 0x18] = 0xE688;
    title.b.words[0x18 * 64 + 0x19] = 0xE680;
    ExpectScreen(game, 3, 0, title.a, title.b, title.vram);
  }
}

// The special stage's video memory the long way: seven checkerboards of squares at 5000-BFFF,
// the clouds' first half at C000 and all of them at D000, then the stage's art.
std::vector<std::uint8_t> SpecialStageVram()
{
  std::vector<std::uint8_t> vram(0x10000, 0);
  const auto put = [&vram](std::size_t at, std::uint16_t word) {
    vram[at] = static_cast<std::uint8_t>(word >> 8);
    vram[at + 1] = static_cast<std::uint8_t>(word);
  };
  const std::vector<std::uint16_t> squares = SquareWords();
  for (std::size_t table = 0; table < 7; ++table)
    for (std::size_t row = 0; row < 32; ++row)
      for (std::size_t column = 0; column < 64; ++column) {
        const std::size_t band = row / 8;
        const std::size_t across = column / 8;
        // Table t shows square t+1 where band + across (+1 from table 4 on) is even, and
        // the first table square 0 on the others.
        const bool own = (band + across + (table >= 4 ? 1 : 0)) % 2 == 0;
        if (!own && table != 0)
          continue;
        const std::size_t square = own ? table + 1 : 0;
        put(0x5000 + table * 0x1000 + (row * 64 + column) * 2,
            static_cast<std::uint16_t>(squares[square * 64 + (row % 8) * 8 + column % 8] + 0x4051));
      }
  const std::vector<std::uint16_t> clouds = CloudWords();
  for (std::size_t i = 0; i < clouds.size(); ++i) {
    if (i < 64 * 32)
      put(0xC000 + i * 2, static_cast<std::uint16_t>(clouds[i] + 0x4000));
    put(0xD000 + i * 2, static_cast<std::uint16_t>(clouds[i] + 0x4000));
  }
  for (const Art& art : {SS_CLOUD_ART, SS_FISH_ART, SS_WALL_ART, SS_GLASS_ART})
    PutArt(vram, art);
  return vram;
}

LongWayPlane PlaneAt(const std::vector<std::uint8_t>& vram, std::size_t base)
{
  LongWayPlane plane;
  plane.rows = 64;
  plane.words.assign(64 * 64, 0);
  for (std::size_t i = 0; i < plane.words.size(); ++i) {
    const std::size_t at = (base + i * 2) % 0x10000;
    plane.words[i] = static_cast<std::uint16_t>(vram[at] << 8 | vram[at + 1]);
  }
  return plane;
}

TEST(Sonic1Screens, SpecialStageLooksTakeTheirPlanesFromTheStateTable)
{
  const std::vector<std::uint8_t> vram = SpecialStageVram();
  // The views of entry 11 after the blocks: birds (state 12), fish (28), first frame (0).
  const std::pair<std::size_t, std::uint8_t> LOOKS[] = {{1, 12}, {2, 28}, {3, 0}};
  for (const int game : {1, 2})
    for (const auto& [index, state] : LOOKS) {
      SCOPED_TRACE(int{state});
      const std::uint8_t wanted = state;
      const SpecialState& s =
          *std::find_if(std::begin(SPECIAL_STATES), std::end(SPECIAL_STATES),
                        [&](const SpecialState& row) { return row.state == wanted; });
      LongWayPlane a = PlaneAt(vram, s.plane_a);
      a.y = s.scroll_a;
      const LongWayPlane b = PlaneAt(vram, s.plane_b);
      ExpectScreen(game, 11, index, a, b, vram);
    }
}

// Sheets of sprite frames: each frame's pieces in place against each other, tiles down each
// column first, flipped pieces mirrored, lines added to the object's.
struct SheetCase
{
  const char* what;
  std::uint8_t entry;
  std::size_t index;
  std::uint32_t column, row; // where the piece's first tile lands
  std::uint16_t art;         // the object's art word
  Piece piece;
};

TEST(Sonic1Screens, SheetsLayTheSpriteFramesOut)
{
  const std::vector<std::vector<Piece>> blocks = BlockFrames();
  const std::vector<std::vector<Piece>> results = ResultFrames();
  const SheetCase CASES[] = {
      // The maze's blocks: 3 tiles wide at least, one apart; block 1 is frame 0 (3 x 3).
      {"block 1", 11, 0, 0, 0, BlockArt(1), blocks[0][0]},
      {"block 2, its first piece", 11, 0, 4, 0, BlockArt(2), blocks[1][0]},
      {"block 2, its mirrored piece 16 pixels on", 11, 0, 6, 0, BlockArt(2), blocks[1][1]},
      {"block 3, one tile a line further on", 11, 0, 9, 0, BlockArt(3), blocks[2][0]},
      {"block 4 after it", 11, 0, 13, 0, BlockArt(4), blocks[0][0]},
      {"results: the first card", 18, 0, 0, 0, 0x8580, results[0][0]},
      {"results: the upside-down piece", 18, 0, 11, 0, 0x8580, results[3][1]},
      {"results: a word that reaches back to the small Sonic", 18, 0, 13, 0, 0x8580, results[4][0]},
      {"continue: the text", 19, 0, 0, 0, 0x8500, ContinueFrames()[0][0]},
  };
  for (const int game : {1, 2}) {
    const Image image(game);
    for (const SheetCase& c : CASES) {
      SCOPED_TRACE(std::to_string(game) + " " + c.what);
      const EntryView view = ViewOf(image.store, c.entry, c.index);
      const SceneResult opened = OpenView(image.bytes, image.store, view);
      ASSERT_NE(opened.Scene, nullptr) << opened.Error;
      const std::uint16_t word = static_cast<std::uint16_t>(c.art + c.piece.word);
      const bool hflip = word & 0x0800;
      const bool vflip = word & 0x1000;
      // Each tile of the piece, as plane A's word the long way, over a video memory that holds
      // the tiles the sheet's own.
      for (std::uint32_t dc = 0; dc < c.piece.columns; ++dc)
        for (std::uint32_t dr = 0; dr < c.piece.rows; ++dr) {
          const std::uint32_t sc = hflip ? c.piece.columns - 1 - dc : dc;
          const std::uint32_t sr = vflip ? c.piece.rows - 1 - dr : dr;
          const auto tile = static_cast<std::uint16_t>((word & 0xF800u) |
                                                       ((word + sc * c.piece.rows + sr) & 0x7FFu));
          std::vector<std::uint8_t> drawn(64);
          opened.Scene->ComposeView((c.column + dc) * 8, (c.row + dr) * 8, 8, 8,
                                    {PlaneView::Foreground, false}, drawn, 8);
          // The tile's pixels: the view of a one-tile plane over the screen's own art.
          LongWayPlane one;
          one.words[0] = tile;
          std::vector<std::uint8_t> vram(0x10000, 0);
          for (const Art& art : {SS_WALL_ART, TITLE_CARD_ART, MINI_SONIC_ART, CONTINUE_SONIC_ART})
            PutArt(vram, art);
          int wrong = 0;
          for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x)
              wrong += drawn[y * 8 + x] != (one.Pixel(vram, x, y) & 0x7F) ? 1 : 0;
          EXPECT_EQ(wrong, 0) << "tile " << dc << "," << dr;
        }
    }
  }
}

// The results screen's "E" of SCORE and the counters' zeros are what the HUD's set-up writes.
TEST(Sonic1Screens, ResultsHoldTheHudsCharacters)
{
  const std::vector<std::uint8_t> characters = ArtBytes(HUD_CHARACTERS);
  for (const int game : {1, 2}) {
    const Image image(game);
    const SceneResult opened = OpenView(image.bytes, image.store, ViewOf(image.store, 18, 0));
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    // Frame 1 of the synthetic results, the sheet's second (from column 3), is one 2 x 2 piece
    // on tiles 6E2-6E5: the E (character 16h, two tiles down) and a blank.
    std::vector<std::uint8_t> drawn(16 * 16);
    opened.Scene->ComposeView(3 * 8, 0, 16, 16, {PlaneView::Foreground, false}, drawn, 16);
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) {
        std::uint8_t want = 64;
        if (x < 8) {
          const std::uint8_t pair = characters[0x16 * 32 + y * 4 + x / 2];
          const std::uint8_t color = x % 2 == 0 ? pair >> 4 : pair & 15;
          want = color == 0 ? 64 : color;
        }
        EXPECT_EQ(drawn[y * 16 + x], want) << x << "," << y;
      }
  }
}

} // namespace

namespace {

// The scenic level of the README's picture: Labyrinth act 1 opens on a full view (no pixel
// left to the backdrop) with both planes showing and the water line across it.
TEST(Sonic1Scenic, OpensOnAFullViewWithTheWaterLine)
{
  for (const int game : {1, 2}) {
    SCOPED_TRACE(game);
    const std::vector<std::uint8_t> bytes = ScenicSonic1Image(game);
    const PaletteStore store = SyntheticLevelStore(game, bytes.size());
    const SceneResult opened = OpenView(bytes, store, ViewOf(store, 6, 0));
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    const LevelScene& scene = *opened.Scene;
    EXPECT_EQ(scene.StartX(), 0u);
    EXPECT_EQ(scene.StartY(), 0x100u);
    ASSERT_EQ(scene.Bands().size(), 2u);
    EXPECT_EQ(scene.Bands()[1].Top, 0x100u + 168);
    std::vector<std::uint8_t> view(std::size_t{320} * 224);
    std::array<std::size_t, 65> counts{};
    scene.ComposeView(0, 0x100, 320, 224, {PlaneView::Both, false}, view, 320);
    for (const std::uint8_t pixel : view)
      ++counts[pixel];
    EXPECT_EQ(counts[PIXEL_TRANSPARENT], 0u);
    std::size_t foreground = 0;
    std::size_t background = 0;
    for (std::size_t cell = 32; cell < 48; ++cell)
      foreground += counts[cell];
    for (std::size_t cell = 48; cell < 64; ++cell)
      background += counts[cell];
    EXPECT_GT(foreground, 320u * 40);
    EXPECT_GT(background, 320u * 100);
  }
}

} // namespace
