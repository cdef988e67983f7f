// Sonic 3 (game 5) and Sonic & Knuckles (game 6, alone and locked on to Sonic 3): what each
// entry paints, and each act's first frame as the game's own code makes it: the camera, where
// the background stands and how its plane is filled, the water line, the colors the set-up code
// writes over the palette; the level select; the bosses' art. On synthetic images
// (tests/support/sonic3k_images.h), against what the game's rules give worked out here.

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "level/level_games.h"
#include "level/level_picture.h"
#include "model/color_codec.h"
#include "tests/support/sonic3k_images.h"

namespace {

constexpr std::uint64_t MIB = 0x100000;

struct Image
{
  int game;
  std::vector<std::uint8_t> bytes;
  PaletteStore store;

  Image(int g, bool lock_on = true)
      : game(g), bytes(Sonic3KImage(g, lock_on)), store(SyntheticLevelStore(g, bytes.size()))
  {}
};

// The view named `name` among those entry `entry` paints; a failure when there is none.
EntryView ViewNamed(const Image& image, std::uint8_t entry, const std::string& name)
{
  std::string why;
  const std::vector<EntryView> views = ViewsOfEntry(image.store, entry, &why);
  for (const EntryView& view : views)
    if (view.Name == name)
      return view;
  ADD_FAILURE() << "entry " << int{entry} << " paints no \"" << name << "\" (" << why << ")";
  return views.empty() ? EntryView{} : views.front();
}

std::unique_ptr<LevelScene> Open(const Image& image, const EntryView& view)
{
  SceneResult result = OpenView(image.bytes, image.store, view);
  EXPECT_EQ(result.Error, "");
  return std::move(result.Scene);
}

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The pixel of a level plane at layout position (x, y) the long way, as the game reads its
// layout: row (y / 128) modulo the rows the row index reaches, its pointer, and the byte
// `x / 128` after it (before it or past the row's end alike), then the chunk's block and tile.
std::uint8_t LayoutPixel(const Image& image, const EntryView& view, bool background, std::int64_t x,
                         std::int64_t y, std::int64_t rows = 32)
{
  const SyntheticActData data =
      SyntheticAct(image.game, view.Zone, view.Act, view.Slot, view.Knuckles);
  const std::size_t pointers = image.game == 6 ? 0x9D5C0 : 0x81360;
  const std::size_t slot = view.Zone * 2u + view.Act;
  const std::size_t layout = (std::size_t{Word(image.bytes, pointers + 4 * slot)} << 16 |
                              Word(image.bytes, pointers + 4 * slot + 2)) &
                             0xFFFFFF;
  const std::int64_t height = rows * 128;
  const std::int64_t row = ((y % height + height) % height) / 128;
  const std::uint16_t pointer =
      Word(image.bytes, layout + 8 + static_cast<std::size_t>(row) * 4 + (background ? 2 : 0));
  if (pointer < 0x8000)
    return PIXEL_TRANSPARENT;
  const std::int64_t column = x >= 0 ? x / 128 : (x - 127) / 128;
  const std::uint8_t chunk = image.bytes[static_cast<std::size_t>(
      static_cast<std::int64_t>(layout) + pointer - 0x8000 + column)];
  const std::int64_t cx = (x % 128 + 128) % 128;
  const std::int64_t cy = (y % 128 + 128) % 128;
  if ((std::size_t{chunk} + 1) * 128 > data.Chunks.size())
    return PIXEL_TRANSPARENT;
  const std::uint16_t chunk_word =
      Word(data.Chunks,
           std::size_t{chunk} * 128 + static_cast<std::size_t>((cy / 16) * 8 + cx / 16) * 2);
  std::int64_t px = cx % 16;
  std::int64_t py = cy % 16;
  if (chunk_word & 0x400)
    px = 15 - px;
  if (chunk_word & 0x800)
    py = 15 - py;
  const std::size_t block = chunk_word & 0x3FF;
  if (block * 8 + 8 > data.Blocks.size())
    return PIXEL_TRANSPARENT;
  const std::uint16_t tile =
      Word(data.Blocks, block * 8 + static_cast<std::size_t>((py / 8) * 2 + px / 8) * 2);
  std::int64_t tx = px % 8;
  std::int64_t ty = py % 8;
  if (tile & 0x800)
    tx = 7 - tx;
  if (tile & 0x1000)
    ty = 7 - ty;
  const std::uint8_t pair =
      data.Vram[(tile & 0x7FFu) * 32u + static_cast<std::size_t>(ty * 4 + tx / 2)];
  auto color = static_cast<std::uint8_t>(tx % 2 == 0 ? pair >> 4 : pair & 15);
  // Marble Garden 1 animates tile 1 (Sonic3KImage).
  if ((tile & 0x7FFu) == 1 && view.Zone == 2 && view.Act == 0)
    color = SyntheticTilePixel(SYNTHETIC_ANIMATED_ART, 2, static_cast<std::uint32_t>(tx),
                               static_cast<std::uint32_t>(ty));
  return color == 0 ? PIXEL_TRANSPARENT
                    : static_cast<std::uint8_t>(((tile >> 13) & 3) * 16 + color);
}

// One plane of the scene at start-view pixel (x, y).
std::uint8_t StartPixel(const LevelScene& scene, PlaneView plane, std::uint32_t x, std::uint32_t y)
{
  return scene.PixelAt(scene.StartX() + x, scene.StartY() + y, {plane, false}).Value;
}

std::uint32_t Argb(const PaletteStore& store, std::uint16_t word)
{
  const PaletteColor color =
      DecodeColorWord(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF));
  const ScreenColor screen = ToScreenColor(color, store.Levels);
  return 0xFF000000u | (screen & 0xFFu) << 16 | (screen & 0xFF00u) | (screen >> 16 & 0xFFu);
}

// -------------------------------------------------------------------------------------------
// What each entry paints.

struct ViewsCase
{
  const char* what;
  int game;
  bool lock_on;
  std::uint8_t entry;
  std::vector<std::string> names; // empty: refused
  const char* sentence_part;      // of the refusal, or of the first view's note
};

std::ostream& operator<<(std::ostream& out, const ViewsCase& c)
{
  return out << c.what;
}

class Sonic3KViews_ : public ::testing::TestWithParam<ViewsCase>
{};

const ViewsCase VIEWS_CASES[] = {
    {"Sonic 3's level select", 5, false, 5, {"Level select"}, ""},
    {"AIZ1's intro and, for Tails alone, its main level",
     5,
     false,
     44,
     {"Angel Island Zone act 1, the intro (Sonic)", "Angel Island Zone act 1 (Tails alone)"},
     ""},
    {"the battleship, the boss's arena and its art",
     5,
     false,
     49,
     {"Angel Island Zone act 2, the battleship", "Angel Island Zone act 2, the end boss's arena",
      "Angel Island end boss (its art)"},
     "loads the battleship"},
    {"IceCap 1 for Sonic and for Tails alone",
     5,
     false,
     21,
     {"IceCap Zone act 1", "IceCap Zone act 1 (Tails alone)"},
     ""},
    {"Sonic 3's Flying Battery row holds IceCap 1's colors",
     5,
     false,
     19,
     {"IceCap Zone act 1"},
     "Sonic 3 has no Flying Battery"},
    {"Sonic 3's Sandopolis row holds Azure Lake's colors",
     5,
     false,
     27,
     {"Azure Lake (competition)"},
     "holds Azure Lake's colors"},
    {"Azure Lake's unused second slot",
     5,
     false,
     40,
     {"Azure Lake (competition)"},
     "never entered"},
    {"LBZ1's water palette is LBZ2's",
     5,
     false,
     46,
     {"Launch Base Zone act 2"},
     "never shows water"},
    {"entry 60 is entry 43's colors",
     5,
     false,
     60,
     {"Angel Island Zone act 1 (Tails alone)"},
     "No code loads entry 60"},
    {"a Sonic 2 leftover", 5, false, 8, {}, "a copy of entry 1"},
    {"Knuckles in Sonic 3", 5, false, 6, {}, "not playable in Sonic 3 alone"},
    {"an early bonus stage palette", 5, false, 56, {}, "dummy data"},
    {"an unused water palette", 6, true, 48, {}, "no code of the game loads it"},
    {"Knuckles' variants in the lock-on image",
     6,
     true,
     43,
     {"Angel Island Zone act 1 (Tails alone)", "Angel Island Zone act 1 (Knuckles)"},
     ""},
    {"Hydrocity's water for both",
     6,
     true,
     50,
     {"Hydrocity Zone act 1", "Hydrocity Zone act 1 (Knuckles)"},
     "X 900"},
    {"entry 38 is the ending, not Angel Island", 6, true, 38, {"The ending"}, "camera (200, 200)"},
    {"entry 37 is the ending's later colors",
     6,
     true,
     37,
     {"The ending, its later colors"},
     "later in the ending"},
    {"Hidden Palace for both and its arena",
     6,
     true,
     64,
     {"Hidden Palace Zone", "Hidden Palace Zone (Knuckles)",
      "Hidden Palace Zone, the special stage's arena"},
     "X 460"},
    {"the final boss and its art; 66 as 65",
     6,
     true,
     66,
     {"Death Egg Zone, the final boss", "Death Egg final boss (its art)"},
     "No code loads entry 66"},
    {"Mushroom Hill 2's start takes two lines of 25",
     6,
     false,
     26,
     {"Mushroom Hill Zone act 2"},
     "entry 25's second and third lines"},
    {"unused Sandopolis copy", 6, false, 61, {}, "unused copy"},
    {"S&K alone: a Sonic 3 water palette",
     6,
     false,
     45,
     {},
     "This zone's art is in the Sonic 3 half of a lock-on image."},
    {"S&K alone: entry 60's colors are Sonic 3's",
     6,
     false,
     60,
     {},
     "This zone's art is in the Sonic 3 half of a lock-on image."},
    {"S&K alone: the level select", 6, false, 5, {"Level select"}, ""},
    {"S&K alone: Knuckles starts Mushroom Hill",
     6,
     false,
     6,
     {"Mushroom Hill Zone act 1 (Knuckles)"},
     ""},
};

TEST_P(Sonic3KViews_, NamesEachViewAndTellsWhyWhereItIsNotSimplyTheGame)
{
  const ViewsCase& c = GetParam();
  const PaletteStore store =
      SyntheticLevelStore(c.game, c.game == 6 && c.lock_on ? 4 * MIB : 2 * MIB);
  std::string why;
  const std::vector<EntryView> views = ViewsOfEntry(store, c.entry, &why);
  std::vector<std::string> names;
  for (const EntryView& view : views)
    names.push_back(view.Name);
  EXPECT_EQ(names, c.names);
  const std::string sentence = views.empty() ? why : views.front().Note;
  EXPECT_NE(sentence.find(c.sentence_part), std::string::npos) << sentence;
  for (const EntryView& view : views)
    EXPECT_EQ(view.Entry, c.entry);
}

INSTANTIATE_TEST_SUITE_P(Entries, Sonic3KViews_, ::testing::ValuesIn(VIEWS_CASES));

TEST(Sonic3KViews, AnUnderwaterEntryAndItsZonesEntryShowTheSameSplit)
{
  const Image image(5, false);
  const EntryView zone = ViewNamed(image, 12, "Angel Island Zone act 2");
  const EntryView water = ViewNamed(image, 45, "Angel Island Zone act 2");
  EXPECT_EQ(zone.Lines, water.Lines);
  EXPECT_EQ(zone.Underwater, water.Underwater);
  EXPECT_EQ(zone.Lines[1], (LineSource{12, 1}));
  EXPECT_EQ(zone.Underwater[0], (LineSource{45, 1}));
  EXPECT_EQ(zone.Underwater[3], (LineSource{45, 4}));
  // Entry 46 draws under Launch Base 2's water in its own colors (the same bytes as 47's).
  const EntryView lbz1 = ViewNamed(image, 46, "Launch Base Zone act 2");
  EXPECT_EQ(lbz1.Underwater[0], (LineSource{46, 1}));
  EXPECT_EQ(lbz1.Lines[1], (LineSource{24, 1}));
}

// -------------------------------------------------------------------------------------------
// The start camera.

struct CameraCase
{
  const char* what;
  int game;
  bool lock_on;
  std::uint8_t entry;
  const char* view;
  std::uint32_t slot;             // whose start and size the case sets
  std::uint16_t start_x, start_y; // 0, 0: the image's own
  bool knuckles_table;
  std::uint16_t min_x, max_x, max_y; // all 0: the image's own
  std::uint32_t camera_x, camera_y;
};

std::ostream& operator<<(std::ostream& out, const CameraCase& c)
{
  return out << c.what;
}

class Sonic3KCamera_ : public ::testing::TestWithParam<CameraCase>
{};

// The image's own: every start (100, 120), Knuckles' (1A0, 140), limits max X 1A0, max Y A0.
const CameraCase CAMERA_CASES[] = {
    {"160 left and 96 above the start, Y at the limit", 5, false, 13, "Hydrocity Zone act 1", 2, 0,
     0, false, 0, 0, 0, 0x60, 0xA0},
    {"never before 0; the limits' minimum is not applied", 5, false, 13, "Hydrocity Zone act 1", 2,
     0x40, 0x30, false, 0x200, 0x1A0, 0xA0, 0, 0},
    {"Sonic starts AIZ1's intro on the beach", 5, false, 11,
     "Angel Island Zone act 1, the intro (Sonic)", 0, 0, 0, false, 0, 0x6000, 0x390, 0, 0x390},
    {"Tails alone starts IceCap 1 past the snowboard (Sonic 3)", 5, false, 21,
     "IceCap Zone act 1 (Tails alone)", 10, 0, 0, false, 0, 0, 0, 0x36F0, 0x200},
    {"Tails alone starts IceCap 1 past the snowboard (lock-on)", 6, true, 21,
     "IceCap Zone act 1 (Tails alone)", 10, 0, 0, false, 0, 0, 0, 0x36F0, 0x200},
    {"Knuckles starts IceCap 1 indoors", 6, true, 21, "IceCap Zone act 1 (Knuckles)", 10, 0, 0,
     false, 0, 0, 0, 0x35A0, 0x5FB},
    {"Hidden Palace: the player runs in, the camera B0 further on", 6, true, 64,
     "Hidden Palace Zone", 45, 0x30, 0x120, false, 0, 0x1880, 0xB20, 0x40, 0xC0},
    {"Hidden Palace for Knuckles, his own start shifted too", 6, true, 64,
     "Hidden Palace Zone (Knuckles)", 45, 0x10, 0x2EC, true, 0, 0x1880, 0xB20, 0x20, 0x28C},
    {"Death Egg 1: the camera B0 further on", 6, false, 33, "Death Egg Zone act 1", 22, 0x30, 0x9AC,
     false, 0, 0x6000, 0xB20, 0x40, 0x94C},
    {"Carnival Night 1: no shift for Sonic", 6, true, 17, "Carnival Night Zone act 1", 6, 0x18,
     0x600, false, 0, 0x6000, 0xB20, 0, 0x5A0},
    {"Carnival Night 1: shifted for Knuckles", 6, true, 17, "Carnival Night Zone act 1 (Knuckles)",
     6, 0x10, 0xBAC, true, 0, 0x6000, 0xB20, 0x20, 0xB20},
    {"Lava Reef 1: shifted for Knuckles", 6, true, 29, "Lava Reef Zone act 1 (Knuckles)", 18, 0x10,
     0x7AD, true, 0, 0x2CC0, 0xB20, 0x20, 0x74D},
    {"Mushroom Hill 1 locked on: the camera from X 160, not the start", 6, true, 25,
     "Mushroom Hill Zone act 1", 14, 0x400, 0x500, false, 0, 0x4298, 0xAA0, 0xC0, 0x4A0},
    {"Mushroom Hill 1 locked on, Knuckles: from his start", 6, true, 25,
     "Mushroom Hill Zone act 1 (Knuckles)", 14, 0x80, 0x680, true, 0, 0x4298, 0xAA0, 0, 0x620},
    {"Mushroom Hill 1 alone: the act's own camera", 6, false, 25, "Mushroom Hill Zone act 1", 14, 0,
     0, false, 0, 0x4298, 0xAA0, 0x680, 0x5CD},
    {"Mushroom Hill 1 alone, Knuckles: the act's own camera", 6, false, 25,
     "Mushroom Hill Zone act 1 (Knuckles)", 14, 0, 0, true, 0, 0x4298, 0xAA0, 0x560, 0x948},
    {"Sky Sanctuary (Sonic): up in the sky", 6, false, 31, "Sky Sanctuary Zone (Sonic and Tails)",
     20, 0, 0, false, 0, 0, 0, 0x60, 0xF49},
    {"Sky Sanctuary (Knuckles): whatever the table says", 6, false, 32,
     "Sky Sanctuary Zone (Knuckles)", 21, 0x80, 0x20, true, 0, 0x6000, 0x400, 0, 0x649},
    {"the ending", 6, false, 38, "The ending", 27, 0, 0, false, 0, 0, 0, 0x200, 0x200},
    {"the final boss", 6, false, 65, "Death Egg Zone, the final boss", 46, 0, 0, false, 0, 0, 0,
     0x80, 0x20},
    {"competition: no limit across, 48 above the start", 5, false, 39, "Azure Lake (competition)",
     28, 0x430, 0x194, false, 0, 0x100, 0x190, 0x390, 0x164},
    {"the battleship from camera X 3C00", 5, false, 49, "Angel Island Zone act 2, the battleship",
     1, 0, 0, false, 0, 0, 0, 0x3C00, 0x15A},
    {"the end boss's arena", 5, false, 49, "Angel Island Zone act 2, the end boss's arena", 1, 0, 0,
     false, 0, 0, 0, 0x4880, 0x15A},
};

TEST_P(Sonic3KCamera_, PlacesTheCameraAsTheGamesCodeDoes)
{
  const CameraCase& c = GetParam();
  Image image(c.game, c.lock_on);
  if (c.start_x != 0 || c.start_y != 0)
    SetSonic3KStart(image.bytes, c.game, c.slot, c.start_x, c.start_y, c.knuckles_table);
  if (c.max_x != 0)
    SetSonic3KSize(image.bytes, c.game, c.slot, c.min_x, c.max_x, 0, c.max_y);
  const EntryView view = ViewNamed(image, c.entry, c.view);
  const std::unique_ptr<LevelScene> scene = Open(image, view);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->StartX(), c.camera_x);
  EXPECT_EQ(scene->StartY(), c.camera_y);
  // The picture reaches the view the player sees first.
  EXPECT_GE(scene->Width(), c.camera_x + START_VIEW_WIDTH);
  EXPECT_GE(scene->Height(), c.camera_y + START_VIEW_HEIGHT);
}

INSTANTIATE_TEST_SUITE_P(Acts, Sonic3KCamera_, ::testing::ValuesIn(CAMERA_CASES));

// -------------------------------------------------------------------------------------------
// The background's place, and how its plane is filled.

// Where the background layout shows at start-view pixel (x, y), by the zone's rule.
struct Placement
{
  std::int64_t (*x)(std::int64_t sx, std::int64_t sy);
  std::int64_t (*y)(std::int64_t sx, std::int64_t sy);
  std::int64_t rows = 32;
};

struct BackgroundCase
{
  const char* what;
  int game;
  bool lock_on;
  std::uint8_t entry;
  const char* view;
  std::uint32_t slot;
  std::uint16_t start_x, start_y;
  bool knuckles_table;
  std::uint16_t max_x, max_y;
  SyntheticLayoutShape layout;
  Placement place;
};

std::ostream& operator<<(std::ostream& out, const BackgroundCase& c)
{
  return out << c.what;
}

class Sonic3KBackground_ : public ::testing::TestWithParam<BackgroundCase>
{};

std::int64_t Modulo(std::int64_t value, std::int64_t by)
{
  return (value % by + by) % by;
}

const BackgroundCase BACKGROUND_CASES[] = {
    // Marble Garden 1 opened black: its background stands at Y 0, a quarter of the camera's X
    // across, the plane a 512-pixel strip of the layout repeated.
    {"MGZ1: strip from X 0 at a quarter of the camera",
     5,
     false,
     15,
     "Marble Garden Zone act 1",
     4,
     0x4C0,
     0xF00,
     false,
     0x6000,
     0x1000,
     {40, 32, 6, 2},
     {[](std::int64_t sx, std::int64_t) { return Modulo(sx + 0x108, 512); },
      [](std::int64_t, std::int64_t sy) { return sy; }}},
    // Carnival Night 1 opened black: BG Y 13/128 of the camera's.
    {"CNZ1: BG Y 13/128 of the camera's, X 7/16",
     5,
     false,
     17,
     "Carnival Night Zone act 1",
     6,
     0x318,
     0x600,
     false,
     0x6000,
     0xB20,
     {40, 25, 6, 4},
     {[](std::int64_t sx, std::int64_t) { return Modulo(sx + 7 * 0x278 / 16, 512); },
      [](std::int64_t, std::int64_t sy) { return 0x5A0 * 13 / 128 + sy; }}},
    // Sandopolis 1 opened black: its background stands at a 16th of the camera.
    {"SOZ1: a 16th of the camera",
     6,
     false,
     27,
     "Sandopolis Zone act 1",
     16,
     0xC0,
     0x7A0,
     false,
     0x4310,
     0xB20,
     {40, 16, 6, 8},
     {[](std::int64_t sx, std::int64_t) { return Modulo(sx + 2, 512); },
      [](std::int64_t, std::int64_t sy) {
        const std::int64_t y = 0x740 / 16 + sy;
        return y >= 0x380 && y < 0x400 ? y - 0x380 : y;
      }}},
    // Sky Sanctuary 1 opened black: the sky follows the camera from (88, 10A9), the rows wrapping
    // every 1000h, and the foreground's rows wrap too.
    {"SSZ1: the background follows from X 88, Y wrapping",
     6,
     false,
     31,
     "Sky Sanctuary Zone (Sonic and Tails)",
     20,
     0,
     0,
     false,
     0,
     0,
     {10, 4, 6, 4},
     {[](std::int64_t sx, std::int64_t) { return 0x88 + sx; },
      [](std::int64_t, std::int64_t sy) { return 0x10A9 + sy; }}},
    {"FBZ1 outdoors: the strip from layout X 200, read on past the row's end",
     6,
     false,
     19,
     "Flying Battery Zone act 1",
     8,
     0x100,
     0x120,
     false,
     0x2E60,
     0xB00,
     {10, 4, 3, 2},
     {[](std::int64_t sx, std::int64_t) { return 0x200 + Modulo(sx, 512); },
      [](std::int64_t, std::int64_t sy) { return 0x16 + sy; }}},
    {"HCZ2 by the wall: following 200 to the left, columns before the row",
     5,
     false,
     14,
     "Hydrocity Zone act 2",
     3,
     0x170,
     0x82C,
     false,
     0x6000,
     0x1000,
     {20, 24, 4, 8},
     {[](std::int64_t sx, std::int64_t) { return 0xD0 - 0x200 + sx; },
      [](std::int64_t, std::int64_t sy) { return 0x7CC - 0x500 + sy; }}},
    {"LRZ1: rows B0-1AF from an eighth of the camera, the others from 0",
     6,
     false,
     29,
     "Lava Reef Zone act 1",
     18,
     0x3A0,
     0x160,
     false,
     0x2CC0,
     0xB20,
     {40, 8, 8, 4},
     {[](std::int64_t sx, std::int64_t sy) {
        const std::int64_t y = 0x100 / 8 + sy;
        return (y >= 0xB0 && y < 0x1B0 ? 0x300 / 8 : 0) + sx;
      },
      [](std::int64_t, std::int64_t sy) { return 0x100 / 8 + sy; }}},
    {"MHZ1 alone: 3/8 of the act's own camera, repeated every 512",
     6,
     false,
     25,
     "Mushroom Hill Zone act 1",
     14,
     0,
     0,
     false,
     0x4298,
     0xAA0,
     {40, 12, 4, 4},
     {[](std::int64_t sx, std::int64_t) { return Modulo(sx + 0x680 * 3 / 8, 512); },
      [](std::int64_t, std::int64_t sy) { return 0x5CD * 5 / 32 + 0x76 + sy; }}},
    {"ICZ1 Knuckles indoors: following from X camera/2 - 1D80",
     6,
     true,
     21,
     "IceCap Zone act 1 (Knuckles)",
     10,
     0,
     0,
     false,
     0x7000,
     0x800,
     {40, 16, 4, 8},
     {[](std::int64_t sx, std::int64_t) { return 0x35A0 / 2 - 0x1D80 + sx; },
      [](std::int64_t, std::int64_t sy) { return 0x5FB / 2 + sy; }, 16}},
};

TEST_P(Sonic3KBackground_, StandsWhereTheGamePutsItOnTheFirstFrame)
{
  const BackgroundCase& c = GetParam();
  Image image(c.game, c.lock_on);
  SetSonic3KLayout(image.bytes, c.game, c.slot, c.layout);
  if (c.start_x != 0 || c.start_y != 0)
    SetSonic3KStart(image.bytes, c.game, c.slot, c.start_x, c.start_y, c.knuckles_table);
  if (c.max_x != 0)
    SetSonic3KSize(image.bytes, c.game, c.slot, 0, c.max_x, 0, c.max_y);
  const EntryView view = ViewNamed(image, c.entry, c.view);
  const std::unique_ptr<LevelScene> scene = Open(image, view);
  ASSERT_NE(scene, nullptr);
  int differences = 0;
  int opaque = 0;
  for (std::int64_t sy = 0; sy < START_VIEW_HEIGHT; sy += 7)
    for (std::int64_t sx = 0; sx < START_VIEW_WIDTH; sx += 5) {
      const std::uint8_t want =
          LayoutPixel(image, view, true, c.place.x(sx, sy), c.place.y(sx, sy), c.place.rows);
      const std::uint8_t got =
          StartPixel(*scene, PlaneView::Background, static_cast<std::uint32_t>(sx),
                     static_cast<std::uint32_t>(sy));
      opaque += want != PIXEL_TRANSPARENT ? 1 : 0;
      if (got != want && ++differences <= 3)
        ADD_FAILURE() << "start view (" << sx << ", " << sy << "): " << int{got} << ", want "
                      << int{want};
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(opaque, 100); // the background shows: the view is not black
}

INSTANTIATE_TEST_SUITE_P(Zones, Sonic3KBackground_, ::testing::ValuesIn(BACKGROUND_CASES));

TEST(Sonic3KForeground, ACameraThatWrapsDownShowsTheLayoutsFirstRowsAgain)
{
  Image image(6, false);
  SetSonic3KLayout(image.bytes, 6, 20, {10, 32, 6, 4});
  const EntryView view = ViewNamed(image, 31, "Sky Sanctuary Zone (Sonic and Tails)");
  const std::unique_ptr<LevelScene> scene = Open(image, view);
  ASSERT_NE(scene, nullptr);
  int differences = 0;
  for (std::uint32_t sy = 0; sy < START_VIEW_HEIGHT; sy += 3)
    for (std::uint32_t sx = 0; sx < START_VIEW_WIDTH; sx += 7)
      differences += StartPixel(*scene, PlaneView::Foreground, sx, sy) !=
                             LayoutPixel(image, view, false, 0x60 + sx, (0xF49 + sy) % 0x1000)
                         ? 1
                         : 0;
  EXPECT_EQ(differences, 0);
}

// The foregrounds of the family's formats, region by region against the long way: primary and
// secondary sets, one set only, the Sonic 3 half of a lock-on image, Knuckles' own start.
TEST(Sonic3KForeground, DrawsEachFormatAsTheLongWayDoes)
{
  const struct
  {
    int game;
    bool lock_on;
    std::uint8_t entry;
    const char* view;
  } CASES[] = {
      {5, false, 11, "Angel Island Zone act 1, the intro (Sonic)"},
      {5, false, 43, "Angel Island Zone act 1 (Tails alone)"},
      {5, false, 17, "Carnival Night Zone act 1"},
      {6, true, 14, "Hydrocity Zone act 2"},
      {6, true, 25, "Mushroom Hill Zone act 1"},
      {6, false, 26, "Mushroom Hill Zone act 2"},
      {6, false, 6, "Mushroom Hill Zone act 1 (Knuckles)"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.view);
    const Image image(c.game, c.lock_on);
    const EntryView view = ViewNamed(image, c.entry, c.view);
    const std::unique_ptr<LevelScene> scene = Open(image, view);
    ASSERT_NE(scene, nullptr);
    std::vector<std::uint8_t> plane(std::size_t{scene->Width()} * scene->Height());
    scene->ComposeView(0, 0, scene->Width(), scene->Height(), {PlaneView::Foreground, false}, plane,
                       scene->Width());
    int differences = 0;
    for (std::uint32_t y = 0; y < scene->Height(); y += 3)
      for (std::uint32_t x = 0; x < scene->Width(); x += 5) {
        const std::uint8_t want =
            x < 6 * 128 && y < 3 * 128 ? LayoutPixel(image, view, false, x, y) : PIXEL_TRANSPARENT;
        differences += plane[std::size_t{y} * scene->Width() + x] != want ? 1 : 0;
      }
    EXPECT_EQ(differences, 0);
  }
}

TEST(Sonic3KForeground, AnimatedTilesShowTheirScriptsFirstFrame)
{
  for (const bool sk : {false, true}) {
    SCOPED_TRACE(sk);
    const Image image(sk ? 6 : 5, true);
    // Marble Garden 1's script puts its art's tile 2 in tile 1, the first tile of chunk 0 at
    // the layout's corner; Hydrocity 1's routine animates nothing.
    const std::unique_ptr<LevelScene> animated =
        Open(image, ViewNamed(image, 15, "Marble Garden Zone act 1"));
    const std::unique_ptr<LevelScene> still =
        Open(image, ViewNamed(image, 13, sk ? "Hydrocity Zone act 1" : "Hydrocity Zone act 1"));
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(still, nullptr);
    int differences = 0;
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t frame = SyntheticTilePixel(SYNTHETIC_ANIMATED_ART, 2, x, y);
        const std::uint8_t own = SyntheticTilePixel(0, 1, x, y);
        differences += animated->PixelAt(x, y, {PlaneView::Foreground, false}).Value !=
                               (frame == 0 ? PIXEL_TRANSPARENT : frame)
                           ? 1
                           : 0;
        differences += still->PixelAt(x, y, {PlaneView::Foreground, false}).Value !=
                               (own == 0 ? PIXEL_TRANSPARENT : own)
                           ? 1
                           : 0;
      }
    EXPECT_EQ(differences, 0);
  }
}

// Mushroom Hill's routine copies its tree band by code from the art its `lea`s name: the first
// step's words of each piece land on their tiles; another zone's art is left alone.
TEST(Sonic3KForeground, CodeDrawnBackgroundTilesShowTheRoutinesArt)
{
  Image image(6, true);
  constexpr std::size_t TABLE = 0x27778;
  constexpr std::size_t ROUTINE = TABLE + 0xE0; // past the synthetic table's own script
  constexpr std::size_t BAND = 0x310000;
  constexpr std::size_t BAND2 = 0x320000;
  const std::vector<std::uint8_t> code = {0x41, 0xF9, 0x00, 0x31, 0x00, 0x00, 0x4E, 0x71,
                                          0x41, 0xF9, 0x00, 0x32, 0x00, 0x00, 0x4E, 0x75};
  const auto free_at = [&](std::size_t at, std::size_t count) {
    return std::all_of(image.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       image.bytes.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](std::uint8_t b) { return b == 0; });
  };
  ASSERT_TRUE(free_at(BAND, 0x100) && free_at(BAND2, 0x400));
  std::copy(code.begin(), code.end(), image.bytes.begin() + ROUTINE);
  for (std::size_t k = 0; k < 0x400; ++k) {
    if (k < 0x100)
      image.bytes[BAND + k] = static_cast<std::uint8_t>(k * 7 + 1);
    image.bytes[BAND2 + k] = static_cast<std::uint8_t>(k * 13 + 5);
  }
  const std::uint16_t offset = ROUTINE - TABLE;
  image.bytes[TABLE + 4 * 14] = static_cast<std::uint8_t>(offset >> 8); // Mushroom Hill 1
  image.bytes[TABLE + 4 * 14 + 1] = static_cast<std::uint8_t>(offset);

  const auto vram = [&](std::uint8_t entry, const std::string& name) {
    DecodeCache cache;
    LevelData data;
    EXPECT_EQ(LoadLevelData(image.bytes, image.store, ViewNamed(image, entry, name), cache, data),
              "");
    return data.Vram;
  };
  const std::vector<std::uint8_t> mushroom = vram(25, "Mushroom Hill Zone act 1");
  ASSERT_GE(mushroom.size(), 0x1D5u * 32 + 0x400);
  EXPECT_TRUE(std::equal(image.bytes.begin() + BAND, image.bytes.begin() + BAND + 0x100,
                         mushroom.begin() + 0x1B8 * 32));
  EXPECT_TRUE(std::equal(image.bytes.begin() + BAND2, image.bytes.begin() + BAND2 + 0x400,
                         mushroom.begin() + 0x1D5 * 32));
  const std::vector<std::uint8_t> hydrocity = vram(13, "Hydrocity Zone act 1");
  ASSERT_GE(hydrocity.size(), 0x1B8u * 32 + 0x100);
  EXPECT_FALSE(std::equal(image.bytes.begin() + BAND, image.bytes.begin() + BAND + 0x100,
                          hydrocity.begin() + 0x1B8 * 32));
}

// Sonic & Knuckles' Launch Base 1 set-up puts the boss's building (chunk DB) in row 18 of the
// foreground, the chunk it replaces going to row 19; Sonic 3's leaves the layout as stored.
TEST(Sonic3KForeground, LaunchBase1SetUpPlacesTheBossBuildingInSonicAndKnuckles)
{
  constexpr std::uint32_t SLOT = 12;
  constexpr std::uint32_t COLUMN = 0x79;
  for (const int game : {5, 6}) {
    SCOPED_TRACE(game);
    Image image(game, true);
    SetSonic3KLayout(image.bytes, game, SLOT, {0x7A, 20, 4, 4, 0xF0});
    DecodeCache cache;
    LevelData data;
    ASSERT_EQ(LoadLevelData(image.bytes, image.store,
                            ViewNamed(image, 23, "Launch Base Zone act 1"), cache, data),
              "");
    // The synthetic layout's chunk at (column, row).
    const auto stored = [](std::uint32_t column, std::uint32_t row) {
      return static_cast<std::int16_t>((column + row * 3) % 0xF0);
    };
    EXPECT_EQ(data.Foreground.At(COLUMN, 18), game == 6 ? 0xDB : stored(COLUMN, 18));
    EXPECT_EQ(data.Foreground.At(COLUMN, 19), stored(COLUMN, 18 + (game == 6 ? 0 : 1)));
    EXPECT_EQ(data.Foreground.At(COLUMN - 1, 18), stored(COLUMN - 1, 18));
  }
}

// Launch Base 2's routine builds its background tiles by the water line by code, before the
// first frame, from the art its own instructions name: with the line below the screen
// (Sonic's start, high in the act) the lower background in 2C3 and the rows over the line in
// 2D3; with it above (Knuckles', deep down) the upper background in 2D3 and the rows under
// the line in 2C3. Tile 160 takes its animation's first frame, and the two tiles at 2E3 the
// step the camera's X gives.
TEST(Sonic3KForeground, LaunchBase2BuildsItsWaterlineTilesAsItsCodeDoes)
{
  Image image(6, true);
  constexpr std::size_t TABLE = 0x27778;
  constexpr std::size_t ROUTINE = TABLE + 0xE0;
  constexpr std::uint32_t ANIMATED = 0x330000, BAND = 0x331000, ROWS = 0x332000, BELOW = 0x333000,
                          ABOVE = 0x334000, LOWER = 0x335000, UPPER = 0x336000;
  const std::pair<std::uint16_t, std::uint32_t> code[] = {
      {0x223C, ANIMATED}, {0x0681, BAND},  {0x4BF9, ROWS},  {0x41F9, BELOW},
      {0x41F9, ABOVE},    {0x223C, LOWER}, {0x223C, UPPER},
  };
  std::size_t at = ROUTINE;
  for (const auto& [op, address] : code) {
    for (const std::uint32_t value : {std::uint32_t{op}, address >> 16, address & 0xFFFFu}) {
      image.bytes[at++] = static_cast<std::uint8_t>(value >> 8);
      image.bytes[at++] = static_cast<std::uint8_t>(value);
    }
  }
  image.bytes[at++] = 0x4E;
  image.bytes[at++] = 0x75;
  for (const std::uint32_t art : {ANIMATED, BAND, BELOW, ABOVE, LOWER, UPPER})
    for (std::uint32_t k = 0; k < 0x400; ++k)
      image.bytes[art + k] = static_cast<std::uint8_t>(k * (art >> 12) + (art >> 8));
  for (std::uint32_t k = 0; k < 0x40; ++k)
    image.bytes[ROWS + k] = static_cast<std::uint8_t>((k * 5 + 3) & 0x3F);
  const std::uint16_t offset = ROUTINE - TABLE;
  image.bytes[TABLE + 4 * 13] = static_cast<std::uint8_t>(offset >> 8); // Launch Base 2
  image.bytes[TABLE + 4 * 13 + 1] = static_cast<std::uint8_t>(offset);
  constexpr std::uint32_t SLOT = 13;
  SetSonic3KSize(image.bytes, 6, SLOT, 0, 0x6000, 0, 0x1000);
  SetSonic3KStart(image.bytes, 6, SLOT, 0x630, 0x3EC, false); // camera 590,38C
  SetSonic3KStart(image.bytes, 6, SLOT, 0x2E0, 0xB0C, true);  // camera 240,AAC

  const auto built = [&](std::uint32_t art) {
    std::vector<std::uint8_t> piece(0x200);
    for (std::uint32_t k = 0; k < 0x40; ++k)
      for (std::uint32_t half : {0u, 0x100u})
        std::copy_n(image.bytes.begin() + art + half + 4 * image.bytes[ROWS + k], 4,
                    piece.begin() + half + 4 * k);
    return piece;
  };
  const auto from = [&](std::ptrdiff_t art, std::ptrdiff_t count) {
    return std::vector<std::uint8_t>(image.bytes.begin() + art, image.bytes.begin() + art + count);
  };
  struct Case
  {
    const char* view;
    std::vector<std::uint8_t> lower, upper, band;
  };
  const Case cases[] = {
      {"Launch Base Zone act 2", from(LOWER, 0x200), built(ABOVE), from(BAND + 7 * 0x40, 0x40)},
      {"Launch Base Zone act 2 (Knuckles)", built(BELOW), from(UPPER, 0x200),
       from(BAND + 0xC * 0x40, 0x40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    DecodeCache cache;
    LevelData data;
    ASSERT_EQ(LoadLevelData(image.bytes, image.store, ViewNamed(image, 24, c.view), cache, data),
              "");
    ASSERT_GE(data.Vram.size(), 0x2E5u * 32);
    const auto vram = [&](std::ptrdiff_t tile, std::ptrdiff_t count) {
      return std::vector<std::uint8_t>(data.Vram.begin() + tile * 32,
                                       data.Vram.begin() + tile * 32 + count);
    };
    EXPECT_EQ(vram(0x2C3, 0x200), c.lower);
    EXPECT_EQ(vram(0x2D3, 0x200), c.upper);
    EXPECT_EQ(vram(0x2E3, 0x40), c.band);
    EXPECT_EQ(vram(0x160, 0x200), from(ANIMATED, 0x200));
  }
}

// Launch Base 1's routine copies its far buildings by code from the art its instructions name:
// at camera X 10 the bands' step is 1F, so tiles 350-363 hold the eighth 20-tile piece turned
// on by 3 x A0h bytes, tile 364 the eighth tile of the second art, and tile 160 the animation's
// first frame.
TEST(Sonic3KForeground, LaunchBase1CopiesItsFarBuildingsAsItsCodeDoes)
{
  Image image(6, true);
  constexpr std::size_t TABLE = 0x27778;
  constexpr std::size_t ROUTINE = TABLE + 0xE0;
  constexpr std::uint32_t ANIMATED = 0x33B000, PIECES = 0x338000, LAST = 0x33A000;
  const std::pair<std::uint16_t, std::uint32_t> code[] = {
      {0x223C, ANIMATED}, {0x41F9, PIECES}, {0x41F9, LAST}};
  std::size_t at = ROUTINE;
  for (const auto& [op, address] : code)
    for (const std::uint32_t value : {std::uint32_t{op}, address >> 16, address & 0xFFFFu}) {
      image.bytes[at++] = static_cast<std::uint8_t>(value >> 8);
      image.bytes[at++] = static_cast<std::uint8_t>(value);
    }
  image.bytes[at++] = 0x4E;
  image.bytes[at++] = 0x75;
  for (std::uint32_t k = 0; k < 0x1400; ++k)
    for (const std::uint32_t art : {ANIMATED, PIECES, LAST})
      image.bytes[art + k] = static_cast<std::uint8_t>(k * 7 + (k >> 8) + (art >> 12));
  const std::uint16_t offset = ROUTINE - TABLE;
  image.bytes[TABLE + 4 * 12] = static_cast<std::uint8_t>(offset >> 8); // Launch Base 1
  image.bytes[TABLE + 4 * 12 + 1] = static_cast<std::uint8_t>(offset);
  SetSonic3KSize(image.bytes, 6, 12, 0, 0x6000, 0, 0x1000);
  SetSonic3KStart(image.bytes, 6, 12, 0xB0, 0x650, false); // camera 10,5F0

  DecodeCache cache;
  LevelData data;
  ASSERT_EQ(LoadLevelData(image.bytes, image.store, ViewNamed(image, 23, "Launch Base Zone act 1"),
                          cache, data),
            "");
  const auto bytes = [](const std::vector<std::uint8_t>& from, std::size_t first,
                        std::size_t count) {
    return std::vector<std::uint8_t>(from.begin() + static_cast<std::ptrdiff_t>(first),
                                     from.begin() + static_cast<std::ptrdiff_t>(first + count));
  };
  std::vector<std::uint8_t> expected = bytes(image.bytes, PIECES + 7 * 0x280 + 3 * 0xA0, 0xA0);
  const std::vector<std::uint8_t> front = bytes(image.bytes, PIECES + 7 * 0x280, 3 * 0xA0);
  expected.insert(expected.end(), front.begin(), front.end());
  const std::vector<std::uint8_t> last = bytes(image.bytes, LAST + 7 * 32, 32);
  expected.insert(expected.end(), last.begin(), last.end());
  ASSERT_GE(data.Vram.size(), 0x365u * 32);
  EXPECT_EQ(bytes(data.Vram, 0x350 * 32, 0x2A0), expected);
  EXPECT_EQ(bytes(data.Vram, 0x160 * 32, 0x200), bytes(image.bytes, ANIMATED, 0x200));
}

// -------------------------------------------------------------------------------------------
// Water.

struct WaterCase
{
  const char* what;
  int game;
  bool lock_on;
  std::uint8_t entry;
  const char* view;
  std::int64_t line; // the water's level row; -1: no water
  std::uint8_t underwater_entry;
  std::uint8_t knuckles_zone; // Knuckles' line-1 colors under water from this zone's; 0xFF none
};

std::ostream& operator<<(std::ostream& out, const WaterCase& c)
{
  return out << c.what;
}

class Sonic3KWater_ : public ::testing::TestWithParam<WaterCase>
{};

const WaterCase WATER_CASES[] = {
    {"AIZ2 at its slot's starting height", 5, false, 12, "Angel Island Zone act 2",
     SyntheticWaterHeight(1), 45, 0xFF},
    {"the underwater entry draws the same split", 5, false, 45, "Angel Island Zone act 2",
     SyntheticWaterHeight(1), 45, 0xFF},
    {"HCZ1: its water table sets the level at once", 5, false, 50, "Hydrocity Zone act 1",
     SYNTHETIC_HCZ1_WATER, 50, 0xFF},
    {"HCZ2 at its starting height", 6, true, 14, "Hydrocity Zone act 2", SyntheticWaterHeight(3),
     51, 0xFF},
    {"Knuckles under Hydrocity's water: his own line-1 colors", 6, true, 51,
     "Hydrocity Zone act 2 (Knuckles)", SyntheticWaterHeight(3), 51, 1},
    {"Knuckles in LBZ2: his water table sets the level at once", 6, true, 24,
     "Launch Base Zone act 2 (Knuckles)", SYNTHETIC_LBZ2_KNUCKLES_WATER, 47, 6},
    {"CNZ2 for Sonic", 5, false, 59, "Carnival Night Zone act 2", SyntheticWaterHeight(7), 59,
     0xFF},
    {"no water for Knuckles in CNZ2", 6, true, 18, "Carnival Night Zone act 2 (Knuckles)", -1, 0,
     0xFF},
    {"no water for Knuckles in AIZ2", 6, true, 12, "Angel Island Zone act 2 (Knuckles)", -1, 0,
     0xFF},
    {"no water in LBZ1", 5, false, 23, "Launch Base Zone act 1", -1, 0, 0xFF},
};

TEST_P(Sonic3KWater_, SplitsTheColorsAtTheStartingWaterLine)
{
  const WaterCase& c = GetParam();
  const Image image(c.game, c.lock_on);
  const EntryView view = ViewNamed(image, c.entry, c.view);
  const std::unique_ptr<LevelScene> scene = Open(image, view);
  ASSERT_NE(scene, nullptr);
  const std::vector<ColorBand>& bands = scene->Bands();
  if (c.line < 0) {
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].Lines, view.Lines);
    return;
  }
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].Lines, view.Lines);
  EXPECT_EQ(bands[1].Top, static_cast<std::uint32_t>(c.line));
  for (std::uint8_t line = 0; line < 4; ++line)
    EXPECT_EQ(bands[1].Lines[line],
              (LineSource{c.underwater_entry, static_cast<std::uint8_t>(line + 1)}));
  std::vector<CellPatch> knuckles;
  if (c.knuckles_zone != 0xFF)
    for (std::uint8_t k = 0; k < 3; ++k)
      knuckles.push_back(
          {static_cast<std::uint8_t>(2 + k),
           SyntheticPatchColor(SyntheticPatch::WaterKnuckles, c.knuckles_zone * 3u + k)});
  EXPECT_EQ(bands[1].Patches, knuckles);
  // The usage counts the rows above and below the line apart.
  EXPECT_EQ(scene->CountUsage().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Acts, Sonic3KWater_, ::testing::ValuesIn(WATER_CASES));

// -------------------------------------------------------------------------------------------
// The colors the set-up code writes over the palette.

struct PatchCase
{
  const char* what;
  int game;
  bool lock_on;
  std::uint8_t entry;
  const char* view;
  SyntheticPatch colors;
  std::uint8_t first_cell;
  std::uint8_t count;
};

std::ostream& operator<<(std::ostream& out, const PatchCase& c)
{
  return out << c.what;
}

class Sonic3KPatch_ : public ::testing::TestWithParam<PatchCase>
{};

const PatchCase PATCH_CASES[] = {
    {"IceCap 1's intro: line 4 from color 1, read from the code's immediates", 5, false, 21,
     "IceCap Zone act 1", SyntheticPatch::IcecapIntro, 49, 15},
    {"IceCap 1 for Knuckles, indoors (the lock-on image runs Sonic 3's routine)", 6, true, 21,
     "IceCap Zone act 1 (Knuckles)", SyntheticPatch::IcecapIndoor, 49, 11},
    {"IceCap 2 left of X 720 takes act 1's colors", 5, false, 22, "IceCap Zone act 2",
     SyntheticPatch::Icecap2FromAct1, 49, 10},
    {"Knuckles' Angel Island 1: line 4 colors 8-11 from the data its code names", 6, true, 43,
     "Angel Island Zone act 1 (Knuckles)", SyntheticPatch::AngelIslandKnuckles, 56, 4},
    {"Flying Battery 1's outdoors: line 4 colors 2-9", 6, false, 19, "Flying Battery Zone act 1",
     SyntheticPatch::FlyingBatteryOutdoors, 50, 8},
    {"competition mode's line 2", 5, false, 53, "Desert Palace (competition)",
     SyntheticPatch::Competition, 16, 16},
    {"the ending's sky in line 2", 6, false, 38, "The ending", SyntheticPatch::EndingSky, 16, 16},
    {"Hidden Palace's arena: lines 2-4 from its palette control's far colors", 6, false, 64,
     "Hidden Palace Zone, the special stage's arena", SyntheticPatch::HiddenPalaceFar, 16, 48},
};

TEST_P(Sonic3KPatch_, WritesTheGamesColorsOverTheZonesAndShowsThem)
{
  const PatchCase& c = GetParam();
  Image image(c.game, c.lock_on);
  if (c.entry == 19) // outdoors: a start left of X 180
    SetSonic3KStart(image.bytes, c.game, 8, 0x100, 0x120);
  const EntryView view = ViewNamed(image, c.entry, c.view);
  const std::unique_ptr<LevelScene> scene = Open(image, view);
  ASSERT_NE(scene, nullptr);
  std::vector<CellPatch> want;
  for (std::uint8_t k = 0; k < c.count; ++k)
    want.push_back({static_cast<std::uint8_t>(c.first_cell + k), SyntheticPatchColor(c.colors, k)});
  EXPECT_EQ(scene->Bands().at(0).Patches, want); // above the water line, where there is water
  // Shown as the game's colors; an edit of the entry's own cells still shows in the others.
  const std::vector<BandColors> colors = ColorsOfScene(image.store, *scene);
  EXPECT_EQ(colors[0].Colors[c.first_cell], Argb(image.store, want.front().Color));
  EXPECT_EQ(colors[0].Colors[std::size_t{c.first_cell} + c.count - 1u],
            Argb(image.store, want.back().Color));
}

INSTANTIATE_TEST_SUITE_P(Acts, Sonic3KPatch_, ::testing::ValuesIn(PATCH_CASES));

TEST(Sonic3KPatch, LinesFromOtherEntriesAndFromNone)
{
  const Image image(6, false);
  // Mushroom Hill 2 starts with Mushroom Hill 1's second and third lines in lines 3 and 4.
  const EntryView mhz2 = ViewNamed(image, 26, "Mushroom Hill Zone act 2");
  EXPECT_EQ(mhz2.Lines[1], (LineSource{26, 1}));
  EXPECT_EQ(mhz2.Lines[2], (LineSource{25, 2}));
  EXPECT_EQ(mhz2.Lines[3], (LineSource{25, 3}));
  // The ending: line 3 is Knuckles' Sky Sanctuary's second line, line 4 the ending's own; its
  // later colors fill lines 2-4, with no sky over them.
  const EntryView ending = ViewNamed(image, 38, "The ending");
  EXPECT_EQ(ending.Lines[1], LineSource{});
  EXPECT_EQ(ending.Lines[2], (LineSource{32, 2}));
  EXPECT_EQ(ending.Lines[3], (LineSource{38, 3}));
  const EntryView later = ViewNamed(image, 37, "The ending, its later colors");
  EXPECT_EQ(later.Lines[1], (LineSource{37, 1}));
  const std::unique_ptr<LevelScene> scene = Open(image, later);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->Bands()[0].Patches.empty());
  // Competition: line 2 is no entry's.
  const Image sonic3(5, false);
  EXPECT_EQ(ViewNamed(sonic3, 39, "Azure Lake (competition)").Lines[1], LineSource{});
}

// -------------------------------------------------------------------------------------------
// The level select.

std::uint16_t PlaneWord(const LevelScene& scene, bool background, std::uint32_t column,
                        std::uint32_t row);

TEST(Sonic3KLevelSelect, BuildsTheMenuAsEachCartridgeDoes)
{
  for (const int game : {5, 6}) {
    SCOPED_TRACE(game);
    const Image image(game, false);
    const EntryView view = ViewNamed(image, 5, "Level select");
    EXPECT_EQ(view.Kind, ViewKind::Screen);
    const std::unique_ptr<LevelScene> scene = Open(image, view);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Width(), START_VIEW_WIDTH);
    EXPECT_EQ(scene->Height(), START_VIEW_HEIGHT);
    // Lines 1, 2 and 4 from the menu palette; the backdrop is line 1 color 0.
    const ColorBand& band = scene->Bands().at(0);
    EXPECT_EQ(band.Lines[0], (LineSource{5, 1}));
    EXPECT_EQ(band.Lines[1], (LineSource{5, 2}));
    EXPECT_EQ(band.Lines[2], LineSource{});
    EXPECT_EQ(band.Lines[3], (LineSource{5, 4}));
    EXPECT_EQ(band.Backdrop, 0);
    const std::vector<BandColors> colors = ColorsOfScene(image.store, *scene);
    EXPECT_EQ(colors[0].Colors[PIXEL_TRANSPARENT], colors[0].Colors[0]);

    // The options backdrop in plane B, in line 4; its animated tiles' first frame.
    const auto pixel = [&](bool background, std::uint32_t x, std::uint32_t y) {
      return scene
          ->PixelAt(x, y, {background ? PlaneView::Background : PlaneView::Foreground, false})
          .Value;
    };
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t color = SyntheticFontPixel(0x11, x, y);
        EXPECT_EQ(pixel(true, x, y), color == 0 ? PIXEL_TRANSPARENT : 48 + color);
        const std::uint8_t other = SyntheticFontPixel(0x12, x, y);
        EXPECT_EQ(pixel(true, 16 + x, 40 + y), other == 0 ? PIXEL_TRANSPARENT : 48 + other);
      }

    // The strings at their places; the first option marked in line 4 with its act digit, the
    // others in line 1; the sound test's number.
    const std::vector<std::uint16_t> first = SyntheticLevelSelectString(0);
    const std::vector<std::uint16_t> second = SyntheticLevelSelectString(1);
    for (std::size_t k = 0; k < first.size(); ++k) {
      EXPECT_EQ(PlaneWord(*scene, false, 3 + static_cast<std::uint32_t>(k), 1), first[k] | 0x6000);
      EXPECT_EQ(PlaneWord(*scene, false, 3 + static_cast<std::uint32_t>(k), 4), second[k]);
    }
    EXPECT_EQ(PlaneWord(*scene, false, 3 + 15, 1), 0x11 | 0x6000); // act 1, marked
    EXPECT_EQ(PlaneWord(*scene, false, 3 + 15, 2), 0x12);          // act 2
    EXPECT_EQ(PlaneWord(*scene, false, 3 + 15, 4), 0x11);
    if (game == 5) {
      EXPECT_EQ(PlaneWord(*scene, false, 35, 16), 0x10);         // sound test 00
      EXPECT_EQ(PlaneWord(*scene, false, 28, 3), 0x10 | 0x6000); // player 1's number, marked
      EXPECT_EQ(PlaneWord(*scene, false, 32, 3), 0x10 | 0x6000);
      // Sonic 2's map below the cleared part, without its last zone's name; the first
      // option's icon, whose palette is line 3.
      EXPECT_EQ(PlaneWord(*scene, false, 0, 20), 0x10 + 20);
      EXPECT_EQ(PlaneWord(*scene, false, 3, 0x15), 0);
      EXPECT_EQ(PlaneWord(*scene, false, 27, 22), 12 + 0x90);
      EXPECT_EQ(PlaneWord(*scene, false, 30, 22), 15 + 0x90);
      ASSERT_EQ(band.Patches.size(), 16u);
      EXPECT_EQ(band.Patches[0],
                (CellPatch{32, SyntheticPatchColor(SyntheticPatch::LevelIcon, 16)}));
    } else {
      EXPECT_EQ(PlaneWord(*scene, false, 35, 22), 0x10);         // sound test 00
      EXPECT_EQ(PlaneWord(*scene, false, 14, 3), 0x10 | 0x6000); // the player option, marked
      EXPECT_EQ(PlaneWord(*scene, false, 0x25, 4), 0x13);        // Lava Reef's 3 and 4
      EXPECT_EQ(PlaneWord(*scene, false, 0x25, 5), 0x14);
      EXPECT_EQ(PlaneWord(*scene, false, 0, 20), 0);
      EXPECT_TRUE(band.Patches.empty());
    }
  }
}

// The plane word at a cell, recovered from the drawn plane: the tile whose pixels it shows,
// its line and flips (none on this screen).
std::uint16_t PlaneWord(const LevelScene& scene, bool background, std::uint32_t column,
                        std::uint32_t row)
{
  std::array<std::uint8_t, 64> drawn{};
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      drawn[y * 8 + x] =
          scene
              .PixelAt(column * 8 + x, row * 8 + y,
                       {background ? PlaneView::Background : PlaneView::Foreground, false})
              .Value;
  if (std::all_of(drawn.begin(), drawn.end(),
                  [](std::uint8_t v) { return v == PIXEL_TRANSPARENT; }))
    return 0;
  // The synthetic font: tiles 10-1F hold art variant 20, the Sonic 2 map's and icons' words
  // their own variants; find the tile whose pixels match, in any line.
  const struct
  {
    int variant;
    std::uint16_t first, count;
  } ARTS[] = {{-1, 0x10, 32}, {23, 0x90, 24}};
  for (const auto& art : ARTS)
    for (std::uint16_t t = art.first; t < art.first + art.count; ++t) {
      int line = -1;
      bool same = true;
      for (std::uint32_t i = 0; i < 64 && same; ++i) {
        const std::uint8_t color = art.variant < 0
                                       ? SyntheticFontPixel(t, i % 8, i / 8)
                                       : SyntheticTilePixel(art.variant, t, i % 8, i / 8);
        if (color == 0) {
          same = drawn[i] == PIXEL_TRANSPARENT;
        } else if (drawn[i] == PIXEL_TRANSPARENT || drawn[i] % 16 != color ||
                   (line >= 0 && drawn[i] / 16 != line)) {
          same = false;
        } else {
          line = drawn[i] / 16;
        }
      }
      if (same && line >= 0)
        return static_cast<std::uint16_t>(t | line << 13);
    }
  return 0xFFFF;
}

// -------------------------------------------------------------------------------------------
// The bosses' art.

TEST(Sonic3KBossArt, LaysTheBossesTilesOutInTheLineTheyUse)
{
  const struct
  {
    int game;
    bool lock_on;
    std::uint8_t entry;
    const char* view;
    std::uint16_t first_tile;
    int variant;
    bool own_colors;
  } CASES[] = {
      {5, false, 49, "Angel Island end boss (its art)", 0x180, 24, true},
      {6, true, 49, "Angel Island end boss (its art)", 0x180, 24, true},
      {6, false, 63, "Lava Reef boss (its art)", 0x3CC, 26, true},
      {6, false, 65, "Death Egg final boss (its art)", 0x38F, 28, false},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.view);
    const Image image(c.game, c.lock_on);
    const EntryView view = ViewNamed(image, c.entry, c.view);
    const std::unique_ptr<LevelScene> scene = Open(image, view);
    ASSERT_NE(scene, nullptr);
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t color = SyntheticTilePixel(c.variant, c.first_tile, x, y);
        EXPECT_EQ(scene->PixelAt(x, y, {PlaneView::Foreground, false}).Value,
                  color == 0 ? PIXEL_TRANSPARENT : 16 + color);
      }
    EXPECT_EQ(scene->Bands().at(0).Patches.size(), c.own_colors ? 16u : 0u);
  }
}

} // namespace
