#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/color_codec.h"

// The 48-character title halves of the cartridge headers the editor knows.
namespace titles {
// Constants, not strings built at start-up: the game tables of other sources are made from
// them while the program starts, before any string of this header would be.
inline constexpr std::string_view SONIC1 = "SONIC THE               HEDGEHOG                ";
inline constexpr std::string_view SONIC1_REV = "SONIC THE  HEDGEHOG                             ";
inline constexpr std::string_view SONIC2 = "SONIC THE             HEDGEHOG 2                ";
inline constexpr std::string_view SONIC3 = "SONIC THE             HEDGEHOG 3                ";
inline constexpr std::string_view SK = "SONIC & KNUCKLES                                ";
} // namespace titles

// A synthetic cartridge image built in memory, written to a file where the code under test
// takes a path.
class RomImage
{
public:
  explicit RomImage(std::size_t size, std::uint8_t fill = 0);

  std::vector<std::uint8_t>& Bytes() { return m_bytes; }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
  std::size_t Size() const { return m_bytes.size(); }

  // Each Put writes only the part that lies inside the image.
  RomImage& Put(std::size_t offset, std::span<const std::uint8_t> bytes);
  RomImage& PutText(std::size_t offset, std::string_view text);
  RomImage& PutBE16(std::size_t offset, std::uint16_t value);
  RomImage& PutBE32(std::size_t offset, std::uint32_t value);

  // Header: system name, both name fields holding `title_half`, the serial field and the ROM
  // end address (the image's last byte).
  RomImage& SetHeader(std::string_view title_half, std::string_view serial);

  // One 8-byte pointer-table row: address, palette-RAM destination, long-word count - 1.
  RomImage& PutTableRow(std::size_t offset, std::uint32_t address, std::uint8_t length_code,
                        std::uint16_t destination = 0xFB00);

  RomImage& PutColor(std::size_t offset, ColorWord word);

  // The header checksum: the 16-bit sum of the big-endian words from 0x200 to the end.
  std::uint16_t ComputeChecksum() const;
  RomImage& UpdateChecksum();

  void WriteTo(const std::filesystem::path& path) const;

private:
  std::vector<std::uint8_t> m_bytes;
};

// The whole contents of a file.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
