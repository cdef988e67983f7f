#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class Format
{
  Nemesis,
  Kosinski,
  KosinskiModuled,
  Enigma
};

// A known-answer pair: the stream decodes exactly to the input. Both are hex text.
struct LevelVector
{
  const char* name;
  Format format;
  std::string_view input;
  std::string_view stream;
};

std::span<const LevelVector> LevelVectors();

// The bytes a hex text spells, two digits a byte.
std::vector<std::uint8_t> HexBytes(std::string_view hex);
