#include "rom/checksum.h"

#include <algorithm>
#include <vector>

#include "rom/rom_file.h"

std::uint16_t WordSum(std::span<const std::uint8_t> bytes)
{
  // Summing the high and the low bytes apart keeps the loop simple enough to vectorise; the
  // 64-bit totals cannot overflow for any file.
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  const std::size_t words = bytes.size() / 2;
  for (std::size_t i = 0; i < words; ++i) {
    high += bytes[2 * i];
    low += bytes[2 * i + 1];
  }
  return static_cast<std::uint16_t>((high << 8) + low);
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
  constexpr std::size_t CHUNK = 256 * 1024;
  std::vector<std::uint8_t> chunk(CHUNK);
  std::uint16_t sum = 0;
  for (std::uint64_t offset = CHECKSUM_START; offset < result.end; offset += CHUNK) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, result.end - offset));
    const std::span<std::uint8_t> part(chunk.data(), length);
    if (image.ReadAt(offset, part) != length)
      return std::nullopt;
    sum = static_cast<std::uint16_t>(sum + WordSum(part));
  }
  result.sum = sum;
  return result;
}
