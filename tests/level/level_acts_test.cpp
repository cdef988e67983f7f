// Which acts a palette entry paints, the colors of an act, and the cheap steps over the
// indexed picture: composing the planes, recoloring, counting the cells.

#include <gtest/gtest.h>
#include <string>

#include "level/level_picture.h"
#include "tests/support/level_images.h"

namespace {

struct ActsCase
{
  int game;
  std::size_t image_size;
  std::uint8_t entry;
  std::vector<std::string> names; // empty: refused
  std::uint8_t line1_entry;       // where screen line 1 comes from (first act)
  const char* refusal_part;
};

std::ostream& operator<<(std::ostream& out, const ActsCase& c)
{
  return out << "game " << c.game << " entry " << int(c.entry);
}

class ActsOfEntry_ : public ::testing::TestWithParam<ActsCase>
{};

constexpr std::size_t MIB = 0x100000;

const ActsCase ACTS_CASES[] = {
    {1,
     MIB / 2,
     5,
     {"Green Hill Zone act 1", "Green Hill Zone act 2", "Green Hill Zone act 3"},
     4,
     ""},
    {2, MIB / 2, 13, {"Scrap Brain Zone act 3"}, 4, ""},
    {1, MIB / 2, 15, {"Scrap Brain Zone act 2", "Final Zone"}, 4, ""},
    {1, MIB / 2, 20, {"Ending act 1", "Ending act 2"}, 20, ""}, // 64 colors, lines 1-4
    {1, MIB / 2, 4, {"Green Hill Zone act 1"}, 4, ""},          // the character palette
    {1, MIB / 2, 1, {}, 0, "is no level palette"},
    {1, MIB / 2, 21, {}, 0, "is not an entry of this game"},
    {3, MIB, 9, {"Metropolis Zone act 1", "Metropolis Zone act 2", "Metropolis Zone act 3"}, 4, ""},
    {3, MIB, 4, {"Emerald Hill Zone act 1"}, 4, ""},
    {4, MIB, 11, {"Blue Lake Zone", "Casino Night Zone act 2"}, 4, ""},
    {4, MIB, 17, {"Casino Night Zone act 1"}, 4, ""},
    {5, 2 * MIB, 11, {"Angel Island Zone act 1 (intro)"}, 4, ""},
    {5, 2 * MIB, 43, {"Angel Island Zone act 1"}, 4, ""},
    {5, 2 * MIB, 25, {}, 0, "only a placeholder in Sonic 3"},
    {5, 2 * MIB, 6, {}, 0, "is no level palette"},
    {6, 4 * MIB, 4, {"Angel Island Zone act 1 (intro)"}, 4, ""},
    {6, 4 * MIB, 6, {"Angel Island Zone act 1 (Knuckles)"}, 6, ""},
    {6, 4 * MIB, 32, {"Sky Sanctuary Zone (Knuckles)"}, 6, ""},
    {6, 2 * MIB, 4, {"Mushroom Hill Zone act 1"}, 4, ""},
    {6, 2 * MIB, 11, {}, 0, "This zone's art is in the Sonic 3 half of a lock-on image."},
    {6, 2 * MIB, 25, {"Mushroom Hill Zone act 1"}, 4, ""},
};

TEST_P(ActsOfEntry_, NamesTheActsInTheGamesOrder)
{
  const ActsCase& c = GetParam();
  const PaletteStore store = SyntheticLevelStore(c.game, c.image_size);
  std::string why;
  const std::vector<LevelAct> acts = ActsOfEntry(store, c.entry, &why);
  std::vector<std::string> names;
  for (const LevelAct& act : acts)
    names.push_back(act.Name);
  EXPECT_EQ(names, c.names);
  if (c.names.empty()) {
    EXPECT_NE(why.find(c.refusal_part), std::string::npos) << why;
    return;
  }
  EXPECT_EQ(acts[0].Entry, c.entry);
  EXPECT_EQ(acts[0].Lines[0].Entry, c.line1_entry);
  EXPECT_EQ(acts[0].Lines[0].Line, 1);
}

INSTANTIATE_TEST_SUITE_P(Games, ActsOfEntry_, ::testing::ValuesIn(ACTS_CASES));

TEST(ActsOfEntry, ZoneLinesComeFromTheZoneEntrysOwnRows)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  const LevelAct act = ActsOfEntry(store, 12, nullptr).at(0); // Hill Top
  EXPECT_EQ(act.Lines[0], (LineSource{4, 1}));
  EXPECT_EQ(act.Lines[1], (LineSource{12, 1}));
  EXPECT_EQ(act.Lines[2], (LineSource{12, 2}));
  EXPECT_EQ(act.Lines[3], (LineSource{12, 3}));
  EXPECT_EQ(CellSource(act, 35), (LineSource{12, 2}));
}

std::uint32_t Argb(const PaletteColor& color)
{
  return 0xFF000000u | std::uint32_t(color.Red * 32) << 16 | std::uint32_t(color.Green * 32) << 8 |
         std::uint32_t(color.Blue * 32);
}

TEST(ColorsOfAct, TakesTheStoresCurrentCellsThroughThirtyTwoPerLevel)
{
  PaletteStore store = SyntheticLevelStore(3, MIB);
  const LevelAct act = ActsOfEntry(store, 12, nullptr).at(0);
  store.Slots[store.Entries[12].Slot][2][5] = {7, 3, 1}; // an unsaved edit
  const ViewColors colors = ColorsOfAct(store, act);
  EXPECT_EQ(colors[2 * 16 + 5], 0xFFE06020u);
  EXPECT_EQ(colors[0 * 16 + 9], Argb(store.Slots[store.Entries[4].Slot][1][9]));
  EXPECT_EQ(colors[3 * 16 + 15], Argb(store.Slots[store.Entries[12].Slot][3][15]));
  // The backdrop is line 3 color 0.
  EXPECT_EQ(colors[PIXEL_TRANSPARENT], colors[2 * 16]);
}

TEST(ColorsOfAct, ALineWithoutSourceIsMagenta)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  LevelAct act = ActsOfEntry(store, 12, nullptr).at(0);
  act.Lines[3] = {};
  act.Lines[1] = {4, 3}; // entry 4 has two lines only
  const ViewColors colors = ColorsOfAct(store, act);
  EXPECT_EQ(colors[3 * 16 + 1], 0xFFFF00FFu);
  EXPECT_EQ(colors[1 * 16 + 1], 0xFFFF00FFu);
  EXPECT_NE(colors[2 * 16 + 1], 0xFFFF00FFu);
}

// One pixel per case: foreground, background, each low or high, opaque or transparent.
struct ComposeCase
{
  std::uint8_t fg, bg, both;
};

TEST(ComposeView, LayersInTheConsolesOrder)
{
  constexpr std::uint8_t T = PIXEL_TRANSPARENT;
  constexpr std::uint8_t H = PIXEL_HIGH_PRIORITY;
  const ComposeCase cases[] = {
      {5, 20, 5},         // foreground low over background low
      {5, 20 | H, 20},    // background high over foreground low
      {5 | H, 20 | H, 5}, // foreground high over background high
      {T, 20, 20},        // transparent foreground shows the background
      {T | H, 20, 20},    // a transparent high pixel hides nothing
      {T, T | H, T},      // nothing: the backdrop
      {33 | H, 20, 33},   // foreground high over background low
  };
  ActPicture picture;
  picture.Width = static_cast<std::uint32_t>(std::size(cases));
  picture.Height = 1;
  for (const ComposeCase& c : cases) {
    picture.Foreground.push_back(c.fg);
    picture.Background.push_back(c.bg);
  }
  const std::vector<std::uint8_t> both = ComposeView(picture, PlaneView::Both);
  const std::vector<std::uint8_t> fg = ComposeView(picture, PlaneView::Foreground);
  const std::vector<std::uint8_t> bg = ComposeView(picture, PlaneView::Background);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(both[i], cases[i].both) << i;
    EXPECT_EQ(fg[i], cases[i].fg & 0x7F) << i;
    EXPECT_EQ(bg[i], cases[i].bg & 0x7F) << i;
  }
}

TEST(Recolor, ColorsARectangleThroughTheTable)
{
  ViewColors colors{};
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors[i] = 0xFF000000u + static_cast<std::uint32_t>(i);
  const std::vector<std::uint8_t> view = {1, 2, 3, 4, 5, 6, 7, 8, PIXEL_TRANSPARENT, 10, 11, 12};
  std::vector<std::uint32_t> out(6, 0);
  Recolor(view, 4, 1, 1, 3, 2, colors, out.data(), 3);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF000006u, 0xFF000007u, 0xFF000008u, 0xFF00000Au,
                                             0xFF00000Bu, 0xFF00000Cu}));
  // A rectangle past the view's edge is cut to the view.
  std::vector<std::uint32_t> one(4, 0);
  Recolor(view, 4, 3, 2, 5, 5, colors, one.data(), 1);
  EXPECT_EQ(one[0], 0xFF00000Cu);
  EXPECT_EQ(one[1], 0u);
  // The transparent value takes the backdrop.
  Recolor(view, 4, 0, 2, 1, 1, colors, one.data(), 1);
  EXPECT_EQ(one[0], colors[PIXEL_TRANSPARENT]);
}

TEST(CountUsage, CountsEachPlanesCellsWithoutPriorityOrTransparency)
{
  ActPicture picture;
  picture.Width = 3;
  picture.Height = 2;
  picture.Foreground = {1, 1 | PIXEL_HIGH_PRIORITY, 63, PIXEL_TRANSPARENT, 17, 17};
  picture.Background = {17, PIXEL_TRANSPARENT | PIXEL_HIGH_PRIORITY, 2, 2, 2, 0};
  const CellUsage usage = CountUsage(picture);
  EXPECT_EQ(usage.Foreground[1], 2u);
  EXPECT_EQ(usage.Foreground[63], 1u);
  EXPECT_EQ(usage.Foreground[17], 2u);
  EXPECT_EQ(usage.Background[17], 1u);
  EXPECT_EQ(usage.Background[2], 3u);
  EXPECT_EQ(usage.Background[0], 1u);
  std::uint64_t total = 0;
  for (std::uint64_t count : usage.Foreground)
    total += count;
  EXPECT_EQ(total, 5u); // the transparent pixel is no cell's
}

} // namespace
