// Enigma: tile maps as 16-bit words. Header: byte 0 the bits of an inline tile index, byte 1
// the mask of the attribute bits each inline value stores (bit 4 priority, bit 3 and bit 2
// the palette line, bit 1 vertical and bit 0 horizontal flip), word 2 the starting value of
// the incrementing word A, word 4 the common word B. Then a bit stream, high bit first:
//
//   00 cccc        A, c+1 times, A growing by one after each
//   01 cccc        B, c+1 times
//   100 cccc V     V, c+1 times
//   101 cccc V     V, V+1, ... (c+1 words)
//   110 cccc V     V, V-1, ... (c+1 words)
//   111 cccc       c+1 inline values, each written once; c = 15 ends the stream
//
// After the end code the reader moves on to the next even byte.

#include "level/decode_stream.h"
#include "level/decompress.h"

namespace {

constexpr const char* FORMAT = "Enigma";

// The attribute bits an inline value may store, from the mask's bit 4 down to bit 0.
constexpr std::uint16_t ATTRIBUTES[5] = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800};

} // namespace

Decoded DecodeEnigma(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap,
                     std::uint16_t base)
{
  using namespace level_detail;
  Decoded decoded;
  const auto fail = [&](std::uint64_t at, std::string reason) {
    decoded.Error = MakeError(FORMAT, offset, at, std::move(reason));
    return decoded;
  };
  if (!HasBytes(image, offset, 6)) {
    decoded.End = image.size();
    return fail(image.size(), "the stream ends early");
  }
  const unsigned index_bits = image[offset];
  const unsigned mask = image[offset + 1];
  if (index_bits > 16)
    return fail(offset, "inline tile indices of " + std::to_string(index_bits) + " bits");
  auto incrementing =
      static_cast<std::uint16_t>((image[offset + 2] << 8 | image[offset + 3]) + base);
  const auto common =
      static_cast<std::uint16_t>((image[offset + 4] << 8 | image[offset + 5]) + base);

  OutputBuffer out(cap);
  MsbBitReader in(image, offset + 6);
  const auto write = [&](std::uint16_t word) {
    std::uint8_t* to = out.Tail();
    to[0] = static_cast<std::uint8_t>(word >> 8);
    to[1] = static_cast<std::uint8_t>(word);
    out.Advance(2);
  };
  // An inline value is read in one go: its stored attribute bits, then its index. A table
  // turns the stored bits into the attribute word.
  unsigned stored = 0;
  for (unsigned bit = 0; bit < 5; ++bit)
    stored += (mask >> bit) & 1u;
  std::uint16_t attributes_of[32] = {};
  for (unsigned combination = 0; combination < (1u << stored); ++combination) {
    unsigned left = stored;
    for (unsigned bit = 0; bit < 5; ++bit) {
      if ((mask & (0x10u >> bit)) != 0 && (combination >> --left & 1u) != 0)
        attributes_of[combination] =
            static_cast<std::uint16_t>(attributes_of[combination] | ATTRIBUTES[bit]);
    }
  }
  const unsigned value_bits = stored + index_bits;
  const std::uint32_t index_mask = (std::uint32_t{1} << index_bits) - 1;
  const auto inline_value = [&](std::uint16_t& value) {
    std::uint32_t bits = 0;
    if (!in.Take(value_bits, bits))
      return false;
    value =
        static_cast<std::uint16_t>(base + attributes_of[bits >> index_bits] + (bits & index_mask));
    return true;
  };
  const auto no_end_code = [&] {
    decoded.End = image.size();
    decoded.Bytes = out.Take();
    return fail(image.size(), "the stream ends before its end code");
  };

  while (true) {
    const std::uint64_t command = in.Position();
    std::uint32_t head = 0;
    if (!in.Take(2, head))
      return no_end_code();
    if (head == 2 || head == 3) {
      std::uint32_t low = 0;
      if (!in.Take(1, low))
        return no_end_code();
      head = head << 1 | low;
    } else {
      head += 8; // 00 and 01 as 8 and 9, apart from the three-bit commands 4-7
    }
    std::uint32_t count_field = 0;
    if (!in.Take(4, count_field))
      return no_end_code();
    if (head == 7 && count_field == 15)
      break;
    const std::size_t count = count_field + 1;
    if (!out.Reserve(count * 2)) {
      decoded.End = in.End();
      decoded.Bytes = out.Take();
      return fail(command, CapReason(cap));
    }
    switch (head) {
    case 8:
      for (std::size_t i = 0; i < count; ++i)
        write(incrementing++);
      break;
    case 9:
      for (std::size_t i = 0; i < count; ++i)
        write(common);
      break;
    case 7:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t value = 0;
        if (!inline_value(value))
          return no_end_code();
        write(value);
      }
      break;
    default: { // 4: the same value, 5: growing, 6: shrinking
      std::uint16_t value = 0;
      if (!inline_value(value))
        return no_end_code();
      const int step = head == 4 ? 0 : head == 5 ? 1 : -1;
      for (std::size_t i = 0; i < count; ++i) {
        write(value);
        value = static_cast<std::uint16_t>(value + step);
      }
      break;
    }
    }
  }
  // The words that follow start at the next even byte from the stream's start.
  const std::uint64_t used = in.End() - offset;
  decoded.End = offset + used + (used & 1u);
  if (decoded.End > image.size())
    decoded.End = image.size();
  decoded.Bytes = out.Take();
  return decoded;
}
