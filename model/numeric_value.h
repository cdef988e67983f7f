#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number that the longest leading part of a text spells. Blanks, tabs and line feeds
// are skipped wherever they stand. A decimal number is an optional sign, digits, an optional
// point and fraction, and an optional exponent (E or e, optional sign, digits). A leading
// "&H" (or "&h") makes the digits that follow hexadecimal and the value unsigned. A text with
// no number gives 0; a number too large for a double gives an infinity.
double NumericValue(std::string_view text);

// The nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4), or
// nothing when the value is not finite or lies outside the 64-bit range.
std::optional<std::int64_t> RoundHalfEven(double value);

// Checked narrowing: the value when it fits the target type, nothing otherwise. A value
// that does not fit is a failed step, never a wrapped one.
std::optional<std::uint8_t> ToUnsigned8(std::optional<std::int64_t> value);
std::optional<std::int16_t> ToSigned16(std::optional<std::int64_t> value);
std::optional<std::int32_t> ToSigned32(std::optional<std::int64_t> value);

// The decimal text of a number: no leading blank, a minus sign for a negative number, no
// point for a whole number, a zero before the point below 1 (one half is "0.5"); whole numbers
// below 10^15 in plain digits, other numbers in the shortest form that reads back the same.
std::string NumberText(double value);
