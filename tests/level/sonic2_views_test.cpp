// Sonic 2 and its prototype: what each entry paints (acts, water, screens, sentences), the
// first frame's cameras and backgrounds, the water line, Hill Top's block patch where the code
// names it, and each screen built as the game builds it, on synthetic images.

#include <gtest/gtest.h>
#include <string>

#include "level/level_picture.h"
#include "model/color_codec.h"
#include "tests/support/level_images.h"
#include "tests/support/level_streams.h"
#include "tests/support/rom_image.h"
#include "tests/support/sonic2_images.h"

namespace {

constexpr std::size_t MIB = 0x100000;

std::vector<std::string> Names(const std::vector<EntryView>& views)
{
  std::vector<std::string> names;
  for (const EntryView& view : views)
    names.push_back(view.Name);
  return names;
}

// ---- What each entry paints.

struct ViewsCase
{
  int game;
  std::uint8_t entry;
  std::vector<std::string> names; // empty: refused
  const char* sentence;           // part of the refusal, or of the first view's note
};

std::ostream& operator<<(std::ostream& out, const ViewsCase& c)
{
  return out << "game " << c.game << " entry " << int(c.entry);
}

class Sonic2Views_ : public ::testing::TestWithParam<ViewsCase>
{};

const ViewsCase VIEWS_CASES[] = {
    {3, 1, {"SEGA screen", "SEGA screen, as Sonic runs across it"}, "its wipe leaves line 1"},
    {3, 2, {"Title screen"}, "Lines 1, 3 and 4 are not this entry's"},
    {3, 3, {}, "no code of the game loads it"},
    {3, 4, {"Emerald Hill Zone act 1"}, ""},
    {3, 6, {"Emerald Hill Zone act 1", "Emerald Hill Zone act 2"}, "never loads entry 6"},
    {3, 7, {}, "the game has no Wood Zone art"},
    {3, 10, {"Metropolis Zone act 1", "Metropolis Zone act 2", "Metropolis Zone act 3"}, "entry 9"},
    {3, 13, {}, "no Hidden Palace art"},
    {3, 18, {"Chemical Plant Zone act 1", "Chemical Plant Zone act 2"}, ""},
    {3, 22, {}, "underwater palette, which the game never loads"},
    {3, 23, {"Chemical Plant Zone act 2 under water"}, "below it, in this entry's"},
    {3, 24, {"Aquatic Ruin Zone act 1 under water", "Aquatic Ruin Zone act 2 under water"}, ""},
    {3, 25, {"Special Stage 1"}, "builds the half-pipe by code"},
    {3, 26, {"Mystic Cave Zone act 2 boss"}, "the boss's art as a tile sheet"},
    {3, 28, {"Special Stage 1", "Continue screen"}, ""},
    {3, 35, {"2-player Special Stage 1 (stage 5's track)"}, ""},
    {3, 39, {"Options menu", "Level select", "2-player zone select", "2-player results"}, ""},
    {3, 40, {"Special Stage results"}, "no plane maps"},
    {4, 1, {"SEGA screen"}, "shine"},
    {4, 3, {"Level select"}, ""},
    {4, 6, {"Green Hill Zone act 1", "Green Hill Zone act 2"}, "Ocean Wind Zone"},
    {4, 11, {"Casino Night Zone act 2"}, ""},
    {4, 13, {"Hidden Palace Zone act 1", "Hidden Palace Zone act 2"}, ""},
    {4, 19, {"Genocide City Zone act 1", "Genocide City Zone act 2"}, ""},
    {4, 22, {"Hidden Palace Zone act 1 under water", "Hidden Palace Zone act 2 under water"}, ""},
    {4, 25, {}, "Chemical Plant Zone's underwater palette"},
};

TEST_P(Sonic2Views_, NamesWhatTheEntryPaintsOrWhyNothing)
{
  const ViewsCase& c = GetParam();
  const PaletteStore store = SyntheticLevelStore(c.game, MIB);
  std::string why;
  const std::vector<EntryView> views = ViewsOfEntry(store, c.entry, &why);
  EXPECT_EQ(Names(views), c.names);
  const std::string& text = views.empty() ? why : views.front().Note;
  EXPECT_NE(text.find(c.sentence), std::string::npos) << text;
  for (const EntryView& view : views)
    EXPECT_EQ(view.Entry, c.entry);
}

INSTANTIATE_TEST_SUITE_P(Games, Sonic2Views_, ::testing::ValuesIn(VIEWS_CASES));

TEST(Sonic2Views, EveryViewOfEveryEntryOpensOnEveryRelease)
{
  for (const int game : {3, 4})
    for (const int release : {0, 1, 2}) {
      if (game == 4 && release != 1)
        continue;
      SCOPED_TRACE("game " + std::to_string(game) + " release " + std::to_string(release));
      SyntheticLevelOptions options;
      options.Sonic2Release = release;
      const std::vector<std::uint8_t> image = SyntheticSonic2Image(game, options);
      const PaletteStore store = SyntheticLevelStore(game, image.size());
      LevelImage level(image, store);
      int views = 0;
      for (std::uint8_t entry = 1; entry <= (game == 3 ? 40 : 25); ++entry)
        for (const EntryView& view : ViewsOfEntry(store, entry, nullptr)) {
          const SceneResult opened = level.Open(view);
          EXPECT_EQ(opened.Error, "") << view.Name;
          ++views;
        }
      EXPECT_GT(views, game == 3 ? 50 : 40);
    }
}

// ---- Water.

struct WaterCase
{
  int game;
  std::uint8_t entry;
  std::size_t view;
  std::uint8_t water_entry;
  std::uint32_t index; // (zone - 8) * 2 + act
};

TEST(Sonic2Water, TheLineStandsAtTheActsStartingHeightWithTheUnderwaterLinesBelow)
{
  const WaterCase cases[] = {
      {3, 18, 1, 23, 11}, {3, 23, 0, 23, 11}, {3, 20, 0, 24, 14}, {3, 24, 1, 24, 15},
      {4, 13, 0, 22, 0},  {4, 22, 1, 22, 1},  {4, 18, 1, 23, 11}, {4, 20, 1, 24, 15},
  };
  for (const WaterCase& c : cases) {
    SCOPED_TRACE("game " + std::to_string(c.game) + " entry " + std::to_string(c.entry));
    const std::vector<std::uint8_t> image = SyntheticSonic2Image(c.game);
    const PaletteStore store = SyntheticLevelStore(c.game, image.size());
    const EntryView view = ViewsOfEntry(store, c.entry, nullptr).at(c.view);
    const SceneResult opened = OpenView(image, store, view);
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    const LevelScene& scene = *opened.Scene;
    const std::uint32_t height = Sonic2WaterHeight(c.index);
    ASSERT_EQ(scene.Bands().size(), 2u);
    EXPECT_EQ(scene.Bands()[1].Top, height);
    EXPECT_EQ(scene.Bands()[0].Lines[0], (LineSource{4, 1}));
    for (std::uint8_t line = 0; line < 4; ++line)
      EXPECT_EQ(scene.Bands()[1].Lines[line], (LineSource{c.water_entry, std::uint8_t(line + 1)}));
    // The zone's entry opens on the act's first frame (start Y 120h - 60h, within the bottom
    // limit A0h); the underwater entry with its line 96 pixels down.
    const std::int64_t raised = std::max<std::int64_t>(0, std::int64_t{height} - 96);
    const auto want = static_cast<std::uint32_t>(
        c.entry == c.water_entry ? std::min<std::int64_t>(raised, 0xA0) : 0xA0);
    EXPECT_EQ(scene.StartY(), want);
    // Counted apart above and below the line.
    EXPECT_EQ(scene.CountUsage().size(), 2u);
  }
}

TEST(Sonic2Water, ActsWithoutWaterKeepOneBand)
{
  const std::vector<std::uint8_t> image = SyntheticSonic2Image(3);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  for (const std::uint8_t entry : {std::uint8_t{5}, std::uint8_t{18}, std::uint8_t{16}}) {
    const SceneResult opened = OpenView(image, store, ViewsOfEntry(store, entry, nullptr).at(0));
    ASSERT_NE(opened.Scene, nullptr);
    EXPECT_EQ(opened.Scene->Bands().size(), 1u) << int(entry);
  }
}

// ---- The first frame's background: each zone's own set-up code. Synthetic start (100h,
// 120h), camera (60h, A0h).

struct BackgroundCase
{
  int game;
  std::uint8_t entry;
  std::size_t view;
  std::int32_t x, y; // the background's camera
};

TEST(Sonic2Background, StandsWhereTheZonesCodePutsItOnTheFirstFrame)
{
  constexpr std::int32_t CX = 0x60;
  constexpr std::int32_t CY = 0xA0;
  const BackgroundCase cases[] = {
      {3, 5, 0, 0, 0},                           // Emerald Hill: cleared
      {3, 9, 0, CX >> 3, CY >> 2},               // Metropolis: 1/8, 1/4
      {3, 11, 0, CX, CY},                        // Wing Fortress: the camera
      {3, 12, 1, 0, 0},                          // Hill Top: cleared
      {3, 15, 0, 0, (CY >> 3) + 0x50},           // Oil Ocean
      {3, 16, 0, 0, CY / 3 - 0x140},             // Mystic Cave act 1
      {3, 16, 1, 0, CY / 6 - 0x10},              // act 2
      {3, 17, 0, 0, CY >> 6},                    // Casino Night
      {3, 18, 0, CX >> 3, CY >> 2},              // Chemical Plant
      {3, 19, 0, CX, CY},                        // Death Egg
      {3, 20, 0, (CX * 0x119) >> 8, CY - 0x180}, // Aquatic Ruin act 1
      {3, 20, 1, (CX * 0x119) >> 8, 0x7FE0},     // act 2: (CY - E0h) lsr 1, as a word
      {3, 21, 0, 0, 0},                          // Sky Chase
      {4, 5, 0, 0, 0},                           // Green Hill
      {4, 7, 0, CX >> 3, (CY >> 2) + 0x400},     // Wood Zone
      {4, 13, 0, 0, CY >> 1},                    // Hidden Palace
      {4, 16, 1, 0, CY / 6 - 0x10},              // Dust Hill act 2
      {4, 18, 0, 0, CY >> 2},                    // Chemical Plant: X cleared
      {4, 20, 0, 0, CY - 0x180},                 // Neo Green Hill
      {4, 19, 0, CX, CY},                        // Genocide City: the camera
  };
  for (const BackgroundCase& c : cases) {
    const std::vector<std::uint8_t> image = SyntheticLevelImage(c.game);
    const PaletteStore store = SyntheticLevelStore(c.game, image.size());
    const EntryView view = ViewsOfEntry(store, c.entry, nullptr).at(c.view);
    SCOPED_TRACE(view.Name);
    const SceneResult opened = OpenView(image, store, view);
    ASSERT_NE(opened.Scene, nullptr) << opened.Error;
    EXPECT_EQ(opened.Scene->StartX(), std::uint32_t{CX});
    EXPECT_EQ(opened.Scene->StartY(), std::uint32_t{CY});
    const bool wrap = c.game == 3; // the final game's background layout repeats
    EXPECT_EQ(opened.Scene->BackgroundPlace(), (PlanePlacement{c.x - CX, c.y - CY, wrap, wrap}));
  }
}

// Death Egg: its bottom limit (C8h) is above where its start would put the camera (CDh).
TEST(Sonic2Camera, TheBottomLimitHoldsTheStartCameraAndTheRightLimitComparesUnsigned)
{
  std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  RomImage edited(0);
  edited.Bytes() = image;
  const std::size_t slot = 0xE * 2;
  edited.PutBE16(0xC1D0 + 4 * slot, 0x60).PutBE16(0xC1D0 + 4 * slot + 2, 0x12D);
  edited.PutBE16(0xC054 + 8 * slot + 4, 0xC8).PutBE16(0xC054 + 8 * slot + 6, 0xC8);
  const PaletteStore store = SyntheticLevelStore(3, edited.Size());
  const SceneResult opened =
      OpenView(edited.Bytes(), store, ViewsOfEntry(store, 19, nullptr).at(0));
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  EXPECT_EQ(opened.Scene->StartY(), 0xC8u);
  EXPECT_EQ(opened.Scene->StartX(), 0u);
}

// ---- Hill Top's block patch: where the loading code names it.

TEST(Sonic2HillTop, ThePatchIsReadWhereTheCodeNamesItNotBesideTheArt)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  const EntryView act = ViewsOfEntry(store, 12, nullptr).at(0);
  const std::vector<std::uint8_t> image = SyntheticLevelImage(3);
  const SceneResult before = OpenView(image, store, act);
  ASSERT_NE(before.Scene, nullptr);
  std::vector<std::uint8_t> before_view(320 * 224);
  before.Scene->ComposeView(0, 0, 320, 224, {PlaneView::Foreground, false}, before_view, 320);

  // The same patch moved away, the lea pointing at it, its old place overwritten.
  RomImage moved(0);
  moved.Bytes() = image;
  const std::uint32_t old_place = (std::uint32_t{image[0xE3FE + 6]} << 24) |
                                  (std::uint32_t{image[0xE3FE + 7]} << 16) |
                                  (std::uint32_t{image[0xE3FE + 8]} << 8) | image[0xE3FE + 9];
  std::vector<std::uint8_t> patch(image.begin() + old_place, image.begin() + old_place + 0x200);
  moved.Put(0xF0000, patch);
  moved.Put(old_place, std::vector<std::uint8_t>(8, 0xA5));
  moved.PutBE32(0xE3FE + 6, 0xF0000);
  const SceneResult after = OpenView(moved.Bytes(), store, act);
  ASSERT_NE(after.Scene, nullptr) << after.Error;
  std::vector<std::uint8_t> after_view(320 * 224);
  after.Scene->ComposeView(0, 0, 320, 224, {PlaneView::Foreground, false}, after_view, 320);
  EXPECT_EQ(after_view, before_view);

  // Code that is not the lea: a sentence, no guess.
  for (const int game : {3, 4}) {
    RomImage broken(0);
    broken.Bytes() = SyntheticLevelImage(game);
    const std::size_t code = game == 3 ? 0xE3FE : 0x77F6;
    broken.PutBE16(code, 0x4E71);
    const PaletteStore s = SyntheticLevelStore(game, broken.Size());
    const SceneResult refused = OpenView(broken.Bytes(), s, ViewsOfEntry(s, 12, nullptr).at(0));
    EXPECT_EQ(refused.Scene, nullptr);
    EXPECT_NE(refused.Error.find("the code that loads Hill Top's block patch is not at"),
              std::string::npos)
        << refused.Error;
  }
}

// ---- Screens.

// The 8x8 values a plane shows at cell (column, row) of a scene.
std::vector<std::uint8_t> CellOf(const LevelScene& scene, PlaneView plane, std::uint32_t column,
                                 std::uint32_t row)
{
  std::vector<std::uint8_t> values(64);
  scene.ComposeView(column * 8, row * 8, 8, 8, {plane, false}, values, 8);
  return values;
}

// What a cell shows with name-table word `word` whose tile is tile `stream_tile` of its art.
std::vector<std::uint8_t> Expected(std::uint16_t word, std::uint32_t stream_tile)
{
  std::vector<std::uint8_t> values(64);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint32_t tx = (word & 0x0800) ? 7 - x : x;
      const std::uint32_t ty = (word & 0x1000) ? 7 - y : y;
      values[y * 8 + x] = static_cast<std::uint8_t>(((word >> 13) & 3u) * 16 +
                                                    Sonic2ScreenPixel(stream_tile, tx, ty));
    }
  return values;
}

const EntryView& ViewNamed(const std::vector<EntryView>& views, const std::string& name)
{
  for (const EntryView& view : views)
    if (view.Name == name)
      return view;
  throw std::runtime_error("no view " + name);
}

struct Opened
{
  PaletteStore store;
  std::unique_ptr<LevelScene> scene;
};

Opened Open(int game, std::uint8_t entry, const std::string& name, int release = 1,
            bool largest = false)
{
  SyntheticLevelOptions options;
  options.Sonic2Release = release;
  options.Largest = largest;
  const std::vector<std::uint8_t> image = SyntheticSonic2Image(game, options);
  Opened opened{SyntheticLevelStore(game, image.size()), nullptr};
  SceneResult result =
      OpenView(image, opened.store, ViewNamed(ViewsOfEntry(opened.store, entry, nullptr), name));
  if (!result.Error.empty())
    throw std::runtime_error(result.Error);
  opened.scene = std::move(result.Scene);
  return opened;
}

std::uint32_t Argb(std::uint16_t word, const PaletteStore& store)
{
  const PaletteColor color =
      DecodeColorWord(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word));
  const ScreenColor screen = ToScreenColor(color, store.Levels);
  return 0xFF000000u | (screen & 0xFFu) << 16 | (screen & 0xFF00u) | (screen >> 16 & 0xFFu);
}

TEST(Sonic2Screens, TitleTakesThreeLinesFromTheCodeAndTailsBelow)
{
  constexpr std::uint32_t BELOW = 29;
  for (const int release : {0, 1, 2}) {
    SCOPED_TRACE(release);
    const Opened o = Open(3, 2, "Title screen", release);
    const LevelScene& scene = *o.scene;
    const Sonic2CodeData& code = Sonic2CodeDataOf(release);
    const ColorBand& band = scene.Bands().at(0);
    EXPECT_EQ(band.Lines[1], (LineSource{2, 1}));
    EXPECT_EQ(band.Backdrop, 32);
    EXPECT_EQ(band.Code[0].At, code.title_sonic);
    EXPECT_EQ(band.Code[2].At, code.title_back);
    EXPECT_EQ(band.Code[3].At, code.title_emblem);
    EXPECT_EQ(band.Code[1].Mask, 0);
    const std::vector<BandColors> colors = ColorsOfScene(o.store, scene);
    for (std::uint32_t c = 0; c < 16; ++c) {
      EXPECT_EQ(colors[0].Colors[c], Argb(Sonic2CodeColor(0, c), o.store));
      EXPECT_EQ(colors[0].Colors[32 + c], Argb(Sonic2CodeColor(1, c), o.store));
      EXPECT_EQ(colors[0].Colors[48 + c], Argb(Sonic2CodeColor(2, c), o.store));
    }
    EXPECT_EQ(colors[0].Colors[PIXEL_TRANSPARENT], colors[0].Colors[32]);
    // Plane B: the left map from (0, 0), the right one from column 40, both + 4000.
    EXPECT_EQ(CellOf(scene, PlaneView::Background, 0, 0), Expected(0x4002, 2));
    EXPECT_EQ(CellOf(scene, PlaneView::Background, 39, 27), Expected(0x4803, 3));
    // Plane A: the emblem + E000, the copyright's words at (28, 26) (the font at 680h).
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 6, 5), Expected(0xE007, 7));
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 6, 6), Expected(0xE808, 8));
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 29, 26), Expected(0x0681, 1));
    // Below: Tails' frame 4, its 2 x 2 piece (title sprites' art at 150h) in line 2.
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 1, BELOW), Expected(0x2150, 0));
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 2, BELOW + 1), Expected(0x2153, 3));
    EXPECT_EQ(CellOf(scene, PlaneView::Foreground, 3, BELOW + 2), Expected(0x2154, 4));
  }
}

TEST(Sonic2Screens, SegaScreenStaysInTheWipesLastColorsOverALine1Backdrop)
{
  for (const int release : {0, 1, 2}) {
    SCOPED_TRACE(release);
    const Opened o = Open(3, 1, "SEGA screen", release);
    const ColorBand& band = o.scene->Bands().at(0);
    EXPECT_EQ(band.Backdrop, 0);
    EXPECT_EQ(band.Lines[0].Entry, 0);
    EXPECT_EQ(band.Code[0].Mask, 0xFFFF);
    EXPECT_EQ(band.Code[0].At, Sonic2CodeDataOf(release).sega_left + 6 + 6 * 16);
    for (std::uint32_t c = 0; c < 8; ++c) {
      EXPECT_EQ(band.Code[0].Words[c], Sonic2CodeColor(3 + 6, c));
      EXPECT_EQ(band.Code[0].Words[8 + c], Sonic2CodeColor(10 + 6, c));
    }
    EXPECT_EQ(CellOf(*o.scene, PlaneView::Background, 10, 8), Expected(0x0001, 0));
    EXPECT_EQ(CellOf(*o.scene, PlaneView::Background, 10, 9), Expected(0x0803, 2));
  }
  // The entry's own colors as Sonic runs: the streaks in line 2, the giant Sonic below.
  const Opened wipe = Open(3, 1, "SEGA screen, as Sonic runs across it");
  EXPECT_EQ(wipe.scene->Bands().at(0).Lines,
            (ScreenLines{LineSource{1, 1}, LineSource{1, 2}, LineSource{1, 3}, LineSource{1, 4}}));
  std::vector<std::uint8_t> streak = CellOf(*wipe.scene, PlaneView::Foreground, 20, 12);
  EXPECT_EQ(streak, std::vector<std::uint8_t>(64, 16 + 5));
  // Frame 45's 4 x 4 piece, every pixel doubled and mirrored: its first source pixel is the
  // 2 x 2 square at the right end of the box's row 32 (picture x 94-95, y 264-265).
  std::vector<std::uint8_t> square(4);
  wipe.scene->ComposeView(94, 264, 2, 2, {PlaneView::Foreground, false}, square, 2);
  EXPECT_EQ(square, std::vector<std::uint8_t>(4, 32 + Sonic2ScreenPixel(6, 0, 0)));
}

TEST(Sonic2Screens, MenusPutTheirBoxesTextsAndIconsWhereTheirTablesSay)
{
  const Opened options = Open(3, 39, "Options menu");
  const LevelScene& o = *options.scene;
  EXPECT_EQ(o.Bands().at(0).Backdrop, 0);
  // The checkered background + 6000 (line 4).
  EXPECT_EQ(CellOf(o, PlaneView::Background, 0, 0), Expected(0x6002, 1)); // its art from tile 1
  EXPECT_EQ(CellOf(o, PlaneView::Background, 1, 0), Expected(0x6803, 2));
  // Box 0 selected at (9, 3): frame + 70h in line 1, texts in line 4; boxes 1 and 2 in line 2,
  // texts in line 1 (the font at 10h, the box art at 70h).
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 9, 3), Expected(0x0071, 1));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 30, 3), Expected(0x0871, 1));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 9, 11), Expected(0x2071, 1));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 11, 4), Expected(0x601A, 0xA));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 12, 7), Expected(0x6016, 6));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 11, 12), Expected(0x0012, 2));
  EXPECT_EQ(CellOf(o, PlaneView::Foreground, 18, 23), Expected(0x0010, 0));

  const Opened select = Open(3, 39, "Level select");
  const LevelScene& s = *select.scene;
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 3, 3), Expected(0x6011, 1));   // the name, marked
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 16, 3), Expected(0x6012, 2));  // its 14th cell
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 18, 3), Expected(0x6013, 3));  // its act
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 3, 4), Expected(0x0014, 4));   // not marked
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 27, 22), Expected(0x0090, 0)); // icon 0
  const ColorBand& band = s.Bands().at(0);
  EXPECT_EQ(band.Lines[2].Entry, 0);
  EXPECT_EQ(band.Code[2].At, Sonic2CodeDataOf(1).icon_palettes);
  EXPECT_EQ(band.Code[2].Words[7], Sonic2CodeColor(20, 7));

  const Opened zones = Open(3, 39, "2-player zone select");
  const LevelScene& z = *zones.scene;
  EXPECT_EQ(CellOf(z, PlaneView::Foreground, 2, 2), Expected(0x0071, 1));  // selected box
  EXPECT_EQ(CellOf(z, PlaneView::Foreground, 22, 2), Expected(0x2071, 1)); // the others
  EXPECT_EQ(CellOf(z, PlaneView::Foreground, 4, 4), Expected(0x6011, 1));
  EXPECT_EQ(CellOf(z, PlaneView::Foreground, 8, 8), Expected(0x0091, 1)); // its icon (icon 1)
  EXPECT_EQ(z.Bands().at(0).Code[2].Words[0], Sonic2CodeColor(23, 0));    // its palette (3)

  const Opened results = Open(3, 39, "2-player results");
  EXPECT_EQ(CellOf(*results.scene, PlaneView::Foreground, 6, 2), Expected(0x2071, 1));
}

TEST(Sonic2Screens, SpecialStageShowsItsBackgroundAndTheHalfPipesArtInLine4)
{
  constexpr std::uint32_t BELOW = 29;
  const Opened o = Open(3, 30, "Special Stage 3");
  const LevelScene& scene = *o.scene;
  EXPECT_EQ(scene.Width(), 256u);
  EXPECT_EQ(scene.Bands().at(0).Lines[3], (LineSource{30, 1}));
  EXPECT_EQ(scene.Bands().at(0).Lines[0], (LineSource{25, 1}));
  // The bottom map over rows 0-15 (+ 700h), the other over rows 16-31.
  EXPECT_EQ(CellOf(scene, PlaneView::Background, 0, 0), Expected(0x0701, 1));
  EXPECT_EQ(CellOf(scene, PlaneView::Background, 31, 0), Expected(0x0702, 2));
  EXPECT_EQ(CellOf(scene, PlaneView::Background, 0, 16), Expected(0x0703, 3));
  // Tile n of the half-pipe: eight rows of its long, in line 4, 32 tiles a row.
  for (const std::uint32_t tile : {0u, 5u, 33u, SYNTHETIC_TRACK_TILES - 1}) {
    const std::vector<std::uint8_t> cell =
        CellOf(scene, PlaneView::Foreground, tile % 32, BELOW + tile / 32);
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint32_t color = (SyntheticTrackLong(tile) >> (28 - 4 * x)) & 15u;
        EXPECT_EQ(cell[y * 8 + x], color == 0 ? PIXEL_TRANSPARENT : 48 + color) << tile;
      }
  }
}

TEST(Sonic2Screens, SpriteScreensAndBossesKeepTheirPiecesWholeBelow)
{
  constexpr std::uint32_t BELOW = 29;
  // Results: the 2 x 2 piece in line 2, then the art's other tiles alone in line 1.
  const Opened results = Open(3, 40, "Special Stage results");
  const LevelScene& r = *results.scene;
  EXPECT_EQ(CellOf(r, PlaneView::Foreground, 0, BELOW), Expected(0x2590, 0));
  EXPECT_EQ(CellOf(r, PlaneView::Foreground, 0, BELOW + 1), Expected(0x2591, 1));
  EXPECT_EQ(CellOf(r, PlaneView::Foreground, 1, BELOW), Expected(0x2592, 2));
  EXPECT_EQ(CellOf(r, PlaneView::Foreground, 2, BELOW), Expected(0x0594, 4));
  EXPECT_EQ(r.Bands().at(0).Backdrop, 0);
  // Continue: its backdrop is the black the code sets in color 0 of line 1.
  const Opened cont = Open(3, 28, "Continue screen");
  const CodeColors& black = cont.scene->Bands().at(0).Code[0];
  EXPECT_EQ(black.Mask, 1);
  EXPECT_EQ(black.Words[0], 0);
  EXPECT_EQ(black.At, Sonic2CodeDataOf(1).continue_black);

  // Mystic Cave's boss: the arena as the act's own planes show it at the locked camera, the
  // boss's line 2 from its entry, its art below.
  // (The largest synthetic act, so that the act's own picture reaches the arena.)
  const Opened boss = Open(3, 26, "Mystic Cave Zone act 2 boss", 1, true);
  const LevelScene& b = *boss.scene;
  EXPECT_EQ(b.Bands().at(0).Lines, (ScreenLines{LineSource{4, 1}, LineSource{26, 1},
                                                LineSource{16, 2}, LineSource{16, 3}}));
  SyntheticLevelOptions largest;
  largest.Largest = true;
  const std::vector<std::uint8_t> image = SyntheticSonic2Image(3, largest);
  const PaletteStore store = SyntheticLevelStore(3, image.size());
  SceneResult act = OpenView(image, store, ViewsOfEntry(store, 16, nullptr).at(1));
  ASSERT_NE(act.Scene, nullptr);
  constexpr std::int32_t CX = 0x20F0;
  constexpr std::int32_t CY = 0x5C8;
  const std::int32_t bg_y = CY / 6 - 0x10; // Mystic Cave act 2's background for that camera
  act.Scene->PlaceBackground({0 - CX, bg_y - CY, true, true});
  for (const PlaneView plane : {PlaneView::Foreground, PlaneView::Background}) {
    std::vector<std::uint8_t> arena(320 * 224);
    std::vector<std::uint8_t> level(320 * 224);
    b.ComposeView(0, 0, 320, 224, {plane, false}, arena, 320);
    act.Scene->ComposeView(CX, CY, 320, 224, {plane, false}, level, 320);
    std::size_t first = 0;
    int differences = 0;
    for (std::size_t k = 0; k < arena.size(); ++k)
      if (arena[k] != level[k] && differences++ == 0)
        first = k;
    EXPECT_EQ(differences, 0) << "plane " << int(plane) << ", first at (" << first % 320 << ", "
                              << first / 320 << "): " << int(arena[first]) << " against "
                              << int(level[first]);
  }
  EXPECT_EQ(CellOf(b, PlaneView::Foreground, 0, BELOW), Expected(0x23C0, 0));
  EXPECT_EQ(CellOf(b, PlaneView::Foreground, 1, BELOW + 1), Expected(0x23C3, 3));
  // Eggman's craft and the falling rocks below it, tiles no piece uses, in the boss's line.
  EXPECT_EQ(CellOf(b, PlaneView::Foreground, 0, BELOW + 3), Expected(0x2500, 0));
  EXPECT_EQ(CellOf(b, PlaneView::Foreground, 1, BELOW + 3), Expected(0x2501, 1));
  EXPECT_EQ(CellOf(b, PlaneView::Foreground, 0, BELOW + 5), Expected(0x2560, 0));
}

TEST(Sonic2Screens, PrototypeSegaTitleAndLevelSelect)
{
  const Opened sega = Open(4, 1, "SEGA screen");
  const LevelScene& s = *sega.scene;
  EXPECT_EQ(CellOf(s, PlaneView::Background, 8, 10), Expected(0x4002, 2));
  EXPECT_EQ(CellOf(s, PlaneView::Background, 31, 17), Expected(0x6003, 3));
  EXPECT_EQ(CellOf(s, PlaneView::Foreground, 0, 0), Expected(0x0005, 5));
  const ColorBand& band = s.Bands().at(0);
  EXPECT_EQ(band.Lines[0], (LineSource{1, 1}));
  EXPECT_EQ(band.Code[0].Mask, 0x007C); // colors 2-6 of line 1
  EXPECT_EQ(band.Code[0].Words[2], Sonic2CodeColor(40, 18 % 16) ^ 0xE00);
  for (std::size_t line = 1; line < 4; ++line) {
    EXPECT_EQ(band.Code[line].Mask, 0xFFFE); // colors 1-15 of lines 2-4
    EXPECT_EQ(band.Code[line].Words[9], Sonic2CodeColor(40, 23 % 16) ^ 0xE00);
  }

  const Opened title = Open(4, 2, "Title screen");
  EXPECT_EQ(CellOf(*title.scene, PlaneView::Foreground, 10, 10), Expected(0x6002, 2));
  EXPECT_EQ(CellOf(*title.scene, PlaneView::Background, 0, 0), Expected(0x2004, 4));
  EXPECT_EQ(CellOf(*title.scene, PlaneView::Background, 32, 0), Expected(0x4005, 5));
  EXPECT_EQ(title.scene->Bands().at(0).Backdrop, 32);

  const Opened select = Open(4, 3, "Level select");
  const LevelScene& l = *select.scene;
  EXPECT_EQ(CellOf(l, PlaneView::Foreground, 10, 10), Expected(0x6002, 2)); // the emblem stays
  EXPECT_EQ(CellOf(l, PlaneView::Background, 6, 1), Expected(0xC680, 0));   // selected, line 3
  EXPECT_EQ(CellOf(l, PlaneView::Background, 6, 2), Expected(0x8686, 6));   // row 1: byte 6
  EXPECT_EQ(CellOf(l, PlaneView::Background, 24, 27), Expected(0x8688, 8)); // sound test 80
}

// ---- The colors a screen's code sets, and its backdrop.

TEST(ColorsOfScene, CodeColorsReplaceTheirCellsAndTheBackdropIsTheScreensOwn)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  SceneParts parts;
  parts.Width = 8;
  parts.Height = 8;
  ColorBand band;
  band.Lines = {LineSource{1, 1}, LineSource{1, 2}, LineSource{}, LineSource{1, 4}};
  band.Code[1].At = 0x1234;
  band.Code[1].Mask = 0x0006;
  band.Code[1].Words[1] = 0x0E00;
  band.Code[1].Words[2] = 0x000E;
  band.Code[2].At = 0x2000;
  band.Code[2].Mask = 0xFFFF;
  band.Code[2].Words.fill(0x0EEE);
  band.Backdrop = 17;
  parts.Bands = {band};
  const LevelScene scene(std::move(parts));
  const std::vector<BandColors> colors = ColorsOfScene(store, scene);
  const ViewColors entry = ColorsOfLines(store, band.Lines);
  EXPECT_EQ(colors[0].Colors[16], entry[16]);
  EXPECT_EQ(colors[0].Colors[17], Argb(0x0E00, store));
  EXPECT_EQ(colors[0].Colors[18], Argb(0x000E, store));
  EXPECT_EQ(colors[0].Colors[19], entry[19]);
  EXPECT_EQ(colors[0].Colors[40], Argb(0x0EEE, store)); // a line no entry fills, from code
  EXPECT_EQ(colors[0].Colors[PIXEL_TRANSPARENT], colors[0].Colors[17]);
  EXPECT_EQ(colors[0].Backdrop, 17);
}

} // namespace
