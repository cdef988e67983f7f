#include <gtest/gtest.h>

#include "model/color_codec.h"
#include "model/palette_store.h"

namespace {

LevelTable FilledLevels()
{
  PaletteStore store;
  InitTables(store);
  return store.Levels;
}

struct SampleCase
{
  std::uint8_t first, second;
  PaletteColor levels;
  ScreenColor screen;
  ColorWord saved;
};

constexpr SampleCase SAMPLES[] = {
    {0x0E, 0xEE, {7, 7, 7}, 0x00E0E0E0, {0x0E, 0xEE}},
    {0x0A, 0x62, {1, 3, 5}, 0x00A06020, {0x0A, 0x62}},
    {0x00, 0x00, {0, 0, 0}, 0x00000000, {0x00, 0x00}},
    {0x0F, 0xFF, {7, 7, 7}, 0x00E0E0E0, {0x0E, 0xEE}}, // odd bits dropped
    {0x1E, 0x00, {0, 0, 7}, 0x00E00000, {0x0E, 0x00}}, // first byte's high nibble ignored
    {0xF0, 0x11, {0, 0, 0}, 0x00000000, {0x00, 0x00}},
};

TEST(ColorCodec, SampleWords)
{
  const LevelTable levels = FilledLevels();
  for (const SampleCase& c : SAMPLES) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.first} << " " << int{c.second});
    const PaletteColor decoded = DecodeColorWord(c.first, c.second);
    EXPECT_EQ(decoded, c.levels);
    EXPECT_EQ(ToScreenColor(decoded, levels), c.screen);
    EXPECT_EQ(EncodeColorWord(decoded), c.saved);
  }
}

TEST(ColorCodec, EveryColorRoundTrips)
{
  const LevelTable levels = FilledLevels();
  for (std::uint8_t r = 0; r <= 7; ++r)
    for (std::uint8_t g = 0; g <= 7; ++g)
      for (std::uint8_t b = 0; b <= 7; ++b) {
        const PaletteColor color{r, g, b};
        const ColorWord word = EncodeColorWord(color);
        ASSERT_EQ(DecodeColorWord(word.First, word.Second), color);
        const ScreenColor screen = ToScreenColor(color, levels);
        ASSERT_NE(screen, MARKER_COLOR);
        ASSERT_EQ(FromScreenColor(static_cast<std::int32_t>(screen)), color);
      }
}

TEST(ColorCodec, EveryWordKeepsOnlyItsLevelBits)
{
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      const ColorWord saved = EncodeColorWord(
          DecodeColorWord(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)));
      ASSERT_EQ(saved.First, a & 0x0Eu);
      ASSERT_EQ(saved.Second, b & 0xEEu);
    }
}

TEST(ColorCodec, FromScreenColorReadsTopBitsOfLow24)
{
  struct Case
  {
    std::uint32_t value;
    PaletteColor levels;
  };
  constexpr Case CASES[] = {
      {0x00A06020, {1, 3, 5}},   {0x00E0E0E0, {7, 7, 7}},
      {0x00000000, {0, 0, 0}},   {0x00801FFF, {7, 0, 4}}, // intensities 255, 31, 128
      {MARKER_COLOR, {7, 0, 7}},                          // a marker swatch picks up as 7, 0, 7
      {0xFFA06020, {1, 3, 5}},                            // bits above 23 do not count
      {0x7F000000, {0, 0, 0}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value);
    EXPECT_EQ(FromScreenColor(static_cast<std::int32_t>(c.value)), c.levels);
  }
}

TEST(ColorCodec, LevelsAboveSevenCountAsSeven)
{
  const LevelTable levels = FilledLevels();
  EXPECT_EQ(EncodeColorWord({9, 8, 9}), EncodeColorWord({7, 7, 7}));
  EXPECT_EQ(ToScreenColor({8, 0, 255}, levels), 0x00E000E0u);
}

} // namespace
