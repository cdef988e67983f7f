#pragma once

// What every level decoder's fuzz target checks. The input is four control bytes, then the
// image: bytes 0-1 the output cap in units of 4 bytes (big-endian), byte 2 the offset of the
// stream in the image, byte 3 the high byte of Enigma's base value. The image is the rest of
// the input, in a buffer of exactly its size, so AddressSanitizer catches a read past it.
//
// Whatever the bytes: no crash, no read or write out of bounds, output never over the cap, an
// error names the format, the stream's start and an offset inside the image, and a stream
// that decodes with some cap decodes the same with a cap of exactly its output.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "level/decompress.h"

constexpr std::size_t LEVEL_FUZZ_CONTROL_BYTES = 4;

template <typename Decode>
int FuzzLevelDecoder(const std::uint8_t* data, std::size_t size, std::string_view format,
                     std::size_t tile_size, Decode decode)
{
  if (size < LEVEL_FUZZ_CONTROL_BYTES)
    return 0;
  const std::size_t cap = static_cast<std::size_t>(data[0] << 8 | data[1]) * 4;
  const std::uint64_t offset = data[2];
  const auto base = static_cast<std::uint16_t>(data[3] << 8);
  const std::span<const std::uint8_t> image(data + LEVEL_FUZZ_CONTROL_BYTES,
                                            size - LEVEL_FUZZ_CONTROL_BYTES);

  const Decoded decoded = decode(image, offset, cap, base);
  if (decoded.Bytes.size() > cap)
    std::abort();
  if (decoded.Error) {
    if (decoded.Error->Format != format || decoded.Error->Start != offset ||
        decoded.Error->Offset > image.size() || decoded.Error->Message().empty())
      std::abort();
    return 0;
  }
  if (decoded.End < offset || decoded.End > image.size() || decoded.Bytes.size() % tile_size != 0)
    std::abort();
  const Decoded exact = decode(image, offset, decoded.Bytes.size(), base);
  if (exact.Error || exact.Bytes != decoded.Bytes || exact.End != decoded.End)
    std::abort();
  return 0;
}
