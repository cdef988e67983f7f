#pragma once

#include <cstdint>
#include <optional>
#include <span>

class RomFile;

// The cartridge header's checksum: the 16-bit sum, carries dropped, of the big-endian words
// from CHECKSUM_START up to the ROM end address that the header stores (the last byte of the
// image). Sonic 1 and Sonic 2 recount it on a cold boot and stop on a red screen when it
// differs from the word at CHECKSUM_OFFSET.
inline constexpr std::uint64_t CHECKSUM_OFFSET = 0x18E;
inline constexpr std::uint64_t ROM_END_OFFSET = 0x1A4;
inline constexpr std::uint64_t CHECKSUM_START = 0x200;

// The sum of the big-endian words in `bytes`, whose first byte is the high byte of a word;
// a last odd byte is no word and does not count.
std::uint16_t WordSum(std::span<const std::uint8_t> bytes);

// The exclusive end of the bytes the checksum covers in an image of `file_size` bytes whose
// header stores `rom_end`: one past the ROM end address, clipped to the file, and never
// before CHECKSUM_START.
std::uint64_t ChecksumEnd(std::uint32_t rom_end, std::uint64_t file_size);

// The checksum of the open image, read in one sequential pass: the stored checksum word and
// the sum of the covered words. Nothing when the header cannot be read or a read fails.
struct ImageChecksum
{
  std::uint16_t stored = 0;
  std::uint16_t sum = 0;
  std::uint64_t end = 0; // exclusive end of the covered bytes
};
std::optional<ImageChecksum> ReadImageChecksum(const RomFile& image);
