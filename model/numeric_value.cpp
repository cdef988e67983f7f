#include "model/numeric_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsSkipped(char c)
{
  return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c)
{
  if (IsDigit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The text without the characters that never count.
std::string Compact(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsSkipped(c))
      out.push_back(c);
  return out;
}

double HexValue(std::string_view digits)
{
  double value = 0.0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0)
      break;
    value = value * 16.0 + digit;
  }
  return value;
}

} // namespace

double NumericValue(std::string_view text)
{
  const std::string s = Compact(text);
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h'))
    return HexValue(std::string_view(s).substr(2));

  // Find the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
  std::size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
  }
  const std::size_t mantissa_start = pos;
  std::size_t digits = 0;
  bool nonzero_integer_part = false;
  while (pos < s.size() && IsDigit(s[pos])) {
    nonzero_integer_part = nonzero_integer_part || s[pos] != '0';
    ++pos;
    ++digits;
  }
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && IsDigit(s[pos])) {
      ++pos;
      ++digits;
    }
  }
  if (digits == 0)
    return 0.0;
  std::size_t end = pos;
  bool negative_exponent = false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    std::size_t exp_pos = pos + 1;
    if (exp_pos < s.size() && (s[exp_pos] == '+' || s[exp_pos] == '-')) {
      negative_exponent = s[exp_pos] == '-';
      ++exp_pos;
    }
    const std::size_t exp_digits_start = exp_pos;
    while (exp_pos < s.size() && IsDigit(s[exp_pos]))
      ++exp_pos;
    if (exp_pos > exp_digits_start)
      end = exp_pos;
    else
      negative_exponent = false; // "1e" is just 1
  }

  double magnitude = 0.0;
  const char* first = s.data() + mantissa_start;
  const char* last = s.data() + end;
  const auto [ptr, ec] = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    const bool tiny = negative_exponent || !nonzero_integer_part;
    magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || ptr != last) {
    return 0.0;
  }
  return negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> RoundHalfEven(double value)
{
  if (!std::isfinite(value))
    return std::nullopt;
  const double rounded = std::nearbyint(value); // default rounding mode: halves to even
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double LIMIT = 9223372036854775808.0;
  if (rounded >= LIMIT || rounded < -LIMIT)
    return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

namespace {

template <typename T>
std::optional<T> Narrow(std::optional<std::int64_t> value)
{
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(*value);
}

} // namespace

std::optional<std::uint8_t> ToUnsigned8(std::optional<std::int64_t> value)
{
  return Narrow<std::uint8_t>(value);
}

std::optional<std::int16_t> ToSigned16(std::optional<std::int64_t> value)
{
  return Narrow<std::int16_t>(value);
}

std::optional<std::int32_t> ToSigned32(std::optional<std::int64_t> value)
{
  return Narrow<std::int32_t>(value);
}

std::string NumberText(double value)
{
  if (value == 0.0 || std::isnan(value))
    return "0"; // also for -0
  char buffer[64];
  // Whole numbers below 10^15 in plain digits: the text boxes cut what they are given to
  // their limit, and "5e+09" cut to "5e+" would read as 5, an in-range value, where the
  // plain "500" stays out of range.
  const bool plain = std::abs(value) < 1e15 && std::trunc(value) == value;
  const auto [ptr, ec] =
      plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc())
    return "0";
  return std::string(buffer, ptr);
}
