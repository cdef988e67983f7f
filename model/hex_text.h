#pragma once

#include <cstdint>
#include <string>

// An offset or a value as the ROM hacker's tools show it: "0x" and upper-case hexadecimal
// digits, at least `digits` of them (zeros in front).
std::string HexText(std::uint64_t value, int digits = 1);
