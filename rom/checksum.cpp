#include "rom/checksum.h"

#include <algorithm>
#include <array>
#include <memory>

#include "rom/rom_file.h"

std::uint16_t WordSum(std::span<const std::uint8_t> bytes)
{
  // Modulo 2^16 the sum of the big-endian words is 256 times the sum of their first bytes
  // plus the sum of their second bytes, and 256 times a number depends only on its low 8
  // bits. So every byte is added, as it lies, into one of 16 running 16-bit sums that may wrap
  // (the even ones gather first bytes, the odd ones second bytes): no byte swapping, and the
  // fixed-length inner loop becomes two vector registers that widen and add 16 bytes at a
  // time (more sums spill to memory and run slower), so that recounting an image costs little
  // more than reading it: about 1.5 times the speed of summing the words as words.
  constexpr std::size_t STEP = 16;
  std::array<std::uint16_t, STEP> lanes{};
  std::size_t at = 0;
  for (; at + STEP <= bytes.size(); at += STEP) {
    for (std::size_t lane = 0; lane < STEP; ++lane)
      lanes[lane] = static_cast<std::uint16_t>(lanes[lane] + bytes[at + lane]);
  }
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (std::size_t lane = 0; lane < STEP; lane += 2) {
    first += lanes[lane];
    second += lanes[lane + 1];
  }
  // A last odd byte is no word and does not count.
  for (; at + 1 < bytes.size(); at += 2) {
    first += bytes[at];
    second += bytes[at + 1];
  }
  return static_cast<std::uint16_t>((first << 8) + second);
}

std::uint64_t ChecksumEnd(std::uint32_t rom_end, std::uint64_t file_size)
{
  const std::uint64_t end = std::min(std::uint64_t{rom_end} + 1, file_size);
  return std::max(end, CHECKSUM_START);
}

std::optional<ImageChecksum> ReadImageChecksum(const RomFile& image)
{
  const std::optional<std::uint64_t> size = image.Size();
  const auto header = image.BytesAt(CHECKSUM_OFFSET, ROM_END_OFFSET + 4 - CHECKSUM_OFFSET);
  if (!size || !header)
    return std::nullopt;
  const auto at = [&](std::uint64_t offset) {
    return std::uint32_t{(*header)[offset - CHECKSUM_OFFSET]};
  };
  ImageChecksum result;
  result.stored = static_cast<std::uint16_t>(at(CHECKSUM_OFFSET) << 8 | at(CHECKSUM_OFFSET + 1));
  const std::uint32_t rom_end = at(ROM_END_OFFSET) << 24 | at(ROM_END_OFFSET + 1) << 16 |
                                at(ROM_END_OFFSET + 2) << 8 | at(ROM_END_OFFSET + 3);
  result.end = ChecksumEnd(rom_end, *size);

  // One sequential pass in chunks of an even size, so that every chunk starts on a word.
  // Big enough to keep the number of reads low, small enough to come from the heap rather
  // than a fresh mapping on every save. Not zeroed first: every byte summed is read.
  constexpr std::size_t CHUNK = 120 * 1024;
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(CHUNK);
  std::uint16_t sum = 0;
  for (std::uint64_t offset = CHECKSUM_START; offset < result.end; offset += CHUNK) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, result.end - offset));
    const std::span<std::uint8_t> part(chunk.get(), length);
    if (image.ReadAt(offset, part) != length)
      return std::nullopt;
    sum = static_cast<std::uint16_t>(sum + WordSum(part));
  }
  result.sum = sum;
  return result;
}
