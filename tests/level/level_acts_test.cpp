// Which acts a palette entry paints, and the colors of an act's screen lines.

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
    {1, MIB / 2, 20, {"Ending act 1", "Ending act 2"}, 4, ""}, // line 1 is Sonic's at first
    {1, MIB / 2, 4, {"Green Hill Zone act 1"}, 4, ""},         // the character palette
    {1, MIB / 2, 1, {"SEGA screen"}, 1, ""},
    {1, MIB / 2, 21, {}, 0, "is not an entry of this game"},
    {3, MIB, 9, {"Metropolis Zone act 1", "Metropolis Zone act 2", "Metropolis Zone act 3"}, 4, ""},
    {3, MIB, 4, {"Emerald Hill Zone act 1"}, 4, ""},
    {4, MIB, 11, {"Casino Night Zone act 2"}, 4, ""}, // Blue Lake is in no level select
    {4, MIB, 17, {"Casino Night Zone act 1"}, 4, ""},
    {5, 2 * MIB, 11, {"Angel Island Zone act 1, the intro (Sonic)"}, 4, ""},
    {5, 2 * MIB, 43, {"Angel Island Zone act 1 (Tails alone)"}, 4, ""},
    {5, 2 * MIB, 25, {"Azure Lake (competition)"}, 4, ""}, // Sonic 3's row holds its colors
    {5, 2 * MIB, 6, {}, 0, "is Knuckles' palette row"},
    {6, 4 * MIB, 4, {"Angel Island Zone act 1, the intro (Sonic)"}, 4, ""},
    {6, 4 * MIB, 6, {"Angel Island Zone act 1 (Knuckles)"}, 6, ""},
    {6, 4 * MIB, 32, {"Sky Sanctuary Zone (Knuckles)", "The ending"}, 6, ""},
    {6, 2 * MIB, 4, {"Mushroom Hill Zone act 1"}, 4, ""},
    {6, 2 * MIB, 11, {}, 0, "This zone's art is in the Sonic 3 half of a lock-on image."},
    {6,
     2 * MIB,
     25,
     {"Mushroom Hill Zone act 1", "Mushroom Hill Zone act 1 (Knuckles)",
      "Mushroom Hill Zone act 2"},
     4,
     ""},
};

TEST_P(ActsOfEntry_, NamesTheActsInTheGamesOrder)
{
  const ActsCase& c = GetParam();
  const PaletteStore store = SyntheticLevelStore(c.game, c.image_size);
  std::string why;
  const std::vector<EntryView> acts = ViewsOfEntry(store, c.entry, &why);
  std::vector<std::string> names;
  for (const EntryView& act : acts)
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

TEST(ViewsOfEntry, ZoneLinesComeFromTheZoneEntrysOwnRows)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  const EntryView act = ViewsOfEntry(store, 12, nullptr).at(0); // Hill Top
  EXPECT_EQ(act.Lines[0], (LineSource{4, 1}));
  EXPECT_EQ(act.Lines[1], (LineSource{12, 1}));
  EXPECT_EQ(act.Lines[2], (LineSource{12, 2}));
  EXPECT_EQ(act.Lines[3], (LineSource{12, 3}));
  EXPECT_EQ(CellSource(act.Lines, 35), (LineSource{12, 2}));
}

std::uint32_t Argb(const PaletteColor& color)
{
  return 0xFF000000u | std::uint32_t(color.Red * 32) << 16 | std::uint32_t(color.Green * 32) << 8 |
         std::uint32_t(color.Blue * 32);
}

TEST(ColorsOfLines, TakesTheStoresCurrentCellsThroughThirtyTwoPerLevel)
{
  PaletteStore store = SyntheticLevelStore(3, MIB);
  const EntryView act = ViewsOfEntry(store, 12, nullptr).at(0);
  store.Slots[store.Entries[12].Slot][2][5] = {7, 3, 1}; // an unsaved edit
  const ViewColors colors = ColorsOfLines(store, act.Lines);
  EXPECT_EQ(colors[2 * 16 + 5], 0xFFE06020u);
  EXPECT_EQ(colors[0 * 16 + 9], Argb(store.Slots[store.Entries[4].Slot][1][9]));
  EXPECT_EQ(colors[3 * 16 + 15], Argb(store.Slots[store.Entries[12].Slot][3][15]));
  // The backdrop is line 3 color 0.
  EXPECT_EQ(colors[PIXEL_TRANSPARENT], colors[2 * 16]);
}

TEST(ColorsOfLines, ALineWithoutSourceIsMagenta)
{
  const PaletteStore store = SyntheticLevelStore(3, MIB);
  EntryView act = ViewsOfEntry(store, 12, nullptr).at(0);
  act.Lines[3] = {};
  act.Lines[1] = {4, 3}; // entry 4 has two lines only
  const ViewColors colors = ColorsOfLines(store, act.Lines);
  EXPECT_EQ(colors[3 * 16 + 1], 0xFFFF00FFu);
  EXPECT_EQ(colors[1 * 16 + 1], 0xFFFF00FFu);
  EXPECT_NE(colors[2 * 16 + 1], 0xFFFF00FFu);
}

} // namespace

// Every view of every entry of each game's synthetic image opens, or says why it cannot: an
// art stream that decodes to nothing (the synthetic images leave many empty) copies nothing.
TEST(ViewsOfEntry, EveryViewOpensOrSaysWhy)
{
  struct Case
  {
    int game;
    bool lock_on;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}, Case{5, true},
                       Case{6, true}, Case{6, false}}) {
    SyntheticLevelOptions options;
    options.LockOn = c.lock_on;
    const std::vector<std::uint8_t> image = SyntheticLevelImage(c.game, options);
    const PaletteStore store = SyntheticLevelStore(c.game, image.size());
    for (std::size_t entry = 1; entry < store.Entries.size(); ++entry)
      for (const EntryView& view : ViewsOfEntry(store, static_cast<std::uint8_t>(entry), nullptr)) {
        SCOPED_TRACE(std::to_string(c.game) + " entry " + std::to_string(entry) + " " + view.Name);
        const SceneResult opened = OpenView(image, store, view);
        EXPECT_TRUE(opened.Scene != nullptr || !opened.Error.empty());
      }
  }
}
