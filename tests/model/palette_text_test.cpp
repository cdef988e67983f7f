#include <gtest/gtest.h>
#include <string>

#include "model/palette_store.h"
#include "model/palette_text.h"

namespace {

const std::string MARKER(PALETTE_TEXT_MARKER);
const std::string E_ACUTE = "\xC3\xA9";  // two bytes, one character
const std::string EURO = "\xE2\x82\xAC"; // three bytes, one character

std::string Repeat(char c, std::size_t count)
{
  return std::string(count, c);
}

// A level pattern that differs from cell to cell and channel to channel, with line 0 and
// every other slot filled too, so a stray write anywhere shows.
void FillSentinels(PaletteStore& store)
{
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot)
    for (std::size_t line = 0; line < LINE_ROWS; ++line)
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        store.Slots[slot][line][color] = {static_cast<std::uint8_t>((slot + line + color) % 8),
                                          static_cast<std::uint8_t>((slot + 2 * color) % 8),
                                          static_cast<std::uint8_t>((line * color + 5) % 8)};
}

TEST(PaletteText, CopyPlacesEachLevelAtItsCharacter)
{
  PaletteStore store;
  EXPECT_EQ(FormatPaletteText(store), MARKER + Repeat('0', 192)); // nothing loaded: slot 0

  store.Entries[4].Slot = 9;
  store.SelectedEntry = 4;
  struct Case
  {
    int line, color;
    PaletteColor levels;
    std::size_t first_character; // counted from 1, marker included
  };
  constexpr Case CASES[] = {
      {1, 0, {7, 6, 5}, 6}, {1, 15, {1, 0, 2}, 51}, {2, 1, {4, 0, 7}, 57}, {4, 15, {1, 2, 3}, 195}};
  for (const Case& c : CASES)
    store.Slots[9][static_cast<std::size_t>(c.line)][static_cast<std::size_t>(c.color)] = c.levels;
  store.Slots[9][0][0] = {3, 3, 3}; // line 0 is no part of the text

  const std::string text = FormatPaletteText(store);
  ASSERT_EQ(text.size(), 197u);
  EXPECT_EQ(text.substr(0, 5), "QVTP_");
  std::string expected = MARKER + Repeat('0', 192);
  for (const Case& c : CASES) {
    const char digits[] = {static_cast<char>('0' + c.levels.Red),
                           static_cast<char>('0' + c.levels.Green),
                           static_cast<char>('0' + c.levels.Blue)};
    expected.replace(c.first_character - 1, 3, digits, 3);
  }
  EXPECT_EQ(text, expected);
}

TEST(PaletteText, CopyThenPasteIntoAnotherEntryGivesTheSameFourLines)
{
  PaletteStore store;
  FillSentinels(store);
  store.Entries[2].LineCount = 1;
  store.Entries[2].Slot = 2;
  store.Entries[5].LineCount = 3;
  store.Entries[5].Slot = 5;
  store.SelectedEntry = 2;
  const std::string text = FormatPaletteText(store);
  ASSERT_EQ(text.size(), 197u);

  const PaletteStore before = store;
  store.SelectedEntry = 5;
  ASSERT_TRUE(ParsePaletteText(text, store));
  for (std::size_t line = 1; line <= 4; ++line) // whatever either entry's LineCount
    EXPECT_EQ(store.Slots[5][line], before.Slots[2][line]) << "line " << line;
  EXPECT_EQ(store.Slots[5][0], before.Slots[5][0]); // line 0 is never touched
  EXPECT_EQ(FormatPaletteText(store), text);
}

TEST(PaletteText, PasteTakesOneCharacterPerLevel)
{
  const std::string ones = Repeat('1', 192);
  struct Case
  {
    const char* what;
    std::string text;
    bool accepted;
    std::string levels_after; // the slot's text after the paste, marker left off
  };
  const Case CASES[] = {
      {"marker alone: four black lines", MARKER, true, Repeat('0', 192)},
      {"lower-case marker", "qvtp_" + ones, false, ""},
      {"marker after a blank", " " + MARKER + ones, false, ""},
      {"shorter than the marker", "QVTP", false, ""},
      {"empty text", "", false, ""},
      {"8 and 9 become 7", MARKER + "89" + Repeat('9', 190), true, Repeat('7', 192)},
      {"letter and blank give 0", MARKER + "1a1" + Repeat('2', 186) + " 23", true,
       "101" + Repeat('2', 186) + "023"},
      {"short text: missing places give 0", MARKER + "345", true, "345" + Repeat('0', 189)},
      {"past 197 ignored", MARKER + ones + "777", true, ones},
      {"sign and point are no digits", MARKER + "-5.", true, "050" + Repeat('0', 189)},
      {"a UTF-8 character takes one place", MARKER + E_ACUTE + "4" + Repeat('6', 189) + EURO, true,
       "04" + Repeat('6', 189) + "0"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    PaletteStore store;
    FillSentinels(store);
    store.Entries[3].Slot = 40;
    store.SelectedEntry = 3;
    PaletteStore expected = store;
    if (c.accepted) {
      ASSERT_EQ(c.levels_after.size(), 192u);
      std::size_t place = 0;
      for (std::size_t line = 1; line <= 4; ++line)
        for (PaletteColor& cell : expected.Slots[40][line]) {
          cell.Red = static_cast<std::uint8_t>(c.levels_after[place++] - '0');
          cell.Green = static_cast<std::uint8_t>(c.levels_after[place++] - '0');
          cell.Blue = static_cast<std::uint8_t>(c.levels_after[place++] - '0');
        }
    }
    EXPECT_EQ(ParsePaletteText(c.text, store), c.accepted);
    EXPECT_EQ(store.Slots, expected.Slots); // every other slot, and line 0, untouched
    EXPECT_EQ(store.CurrentColor, expected.CurrentColor);
  }
}

TEST(PaletteText, PasteIntoASharedSlotShowsThroughEveryEntryOfIt)
{
  PaletteStore store;
  FillSentinels(store);
  store.Entries[3].Slot = 12;
  store.Entries[7].Slot = 12;
  store.SelectedEntry = 3;
  const std::string text = MARKER + Repeat('5', 96) + Repeat('2', 96);
  ASSERT_TRUE(ParsePaletteText(text, store));
  store.SelectedEntry = 7;
  EXPECT_EQ(FormatPaletteText(store), text);
}

TEST(PaletteText, ASelectionThatNamesNoSlotIsSkipped)
{
  PaletteStore store;
  FillSentinels(store);
  store.SelectedEntry = 101; // outside Entries
  EXPECT_EQ(FormatPaletteText(store), MARKER + Repeat('0', 192));
  const PaletteStore before = store;
  EXPECT_TRUE(ParsePaletteText(MARKER + Repeat('4', 192), store));
  EXPECT_EQ(store.Slots, before.Slots);
}

} // namespace
