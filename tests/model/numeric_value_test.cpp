#include <cmath>
#include <gtest/gtest.h>

#include "model/numeric_value.h"

namespace {

TEST(NumericValue, LongestLeadingNumber)
{
  struct Case
  {
    const char* text;
    double value;
  };
  const Case CASES[] = {
      {"05", 5},        {" 4", 4},
      {"4abc", 4},      {"2.5", 2.5},
      {"-1", -1},       {"+3", 3},
      {"1e1", 10},      {"1E+2", 100},
      {"2.5e-1", 0.25}, {"1e", 1},
      {"1ex", 1},       {"7.", 7},
      {".5", 0.5},      {"&HA872C", 0xA872C},
      {"&H0F", 15},     {"&hff", 255},
      {"&H", 0},        {"&HFFFFFFFF", 4294967295.0},
      {"", 0},          {"abc", 0},
      {"-", 0},         {".", 0},
      {"1 2", 12},      {"\t1\n0", 10},
      {"1\r2", 1},      {"- 5", -5},
      {"6.5", 6.5},     {"1.2.3", 1.2},
      {"0x10", 0},      {"1e-999", 0},
      {"00.000", 0},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumericValue(c.text), c.value);
  }
  EXPECT_TRUE(std::isinf(NumericValue("1e999")));
  EXPECT_LT(NumericValue("-1e999"), 0);
}

TEST(NumericValue, RoundsHalvesToEven)
{
  struct Case
  {
    double value;
    std::int64_t rounded;
  };
  constexpr Case CASES[] = {{0.5, 0}, {1.5, 2},  {2.5, 2},   {3.5, 4},  {6.5, 6},
                            {7.5, 8}, {-0.5, 0}, {-1.5, -2}, {2.49, 2}, {2.51, 3}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
  }
  EXPECT_EQ(RoundHalfEven(INFINITY), std::nullopt);
  EXPECT_EQ(RoundHalfEven(NAN), std::nullopt);
  EXPECT_EQ(RoundHalfEven(1e300), std::nullopt);
}

TEST(NumericValue, NarrowingFailsInsteadOfWrapping)
{
  EXPECT_EQ(ToUnsigned8(255), 255);
  EXPECT_EQ(ToUnsigned8(256), std::nullopt);
  EXPECT_EQ(ToUnsigned8(-1), std::nullopt);
  EXPECT_EQ(ToUnsigned8(std::nullopt), std::nullopt);
  EXPECT_EQ(ToSigned16(-32768), -32768);
  EXPECT_EQ(ToSigned16(32768), std::nullopt);
  EXPECT_EQ(ToSigned32(2147483648LL), std::nullopt);
}

TEST(NumericValue, NumberTextReadsBackToItself)
{
  struct Case
  {
    double value;
    const char* text;
  };
  // Whole numbers below 10^15 in plain digits, so that a text box that cuts the text to its
  // limit never turns an out-of-range value into an in-range one ("5e+09" cut to "5e+").
  constexpr Case CASES[] = {{5, "5"},
                            {0.5, "0.5"},
                            {-1, "-1"},
                            {2.5, "2.5"},
                            {0, "0"},
                            {-0.0, "0"},
                            {77, "77"},
                            {-0.25, "-0.25"},
                            {5e9, "5000000000"},
                            {-9e9, "-9000000000"},
                            {999999999999999, "999999999999999"},
                            {1e15, "1e+15"}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.value), c.text);
    EXPECT_EQ(NumericValue(NumberText(c.value)), c.value);
  }
}

} // namespace
