// Nemesis: 8x8 patterns as runs of pixels, coded with a prefix code the stream carries.
//
// Header word: bit 15 XOR mode, bits 14-0 the number of tiles. Then the code table: a byte
// with bit 7 set (other than FF) names the pixel value of the entries after it; an entry is a
// byte (bits 6-4 run length - 1, bits 3-0 code length) and the code, right-aligned in the
// next byte; FF ends the table. The bit stream follows, read from the high bit down: six 1
// bits start an inline run (3 bits run length - 1, 4 bits pixel), anything else is a code
// from the table. Pixels fill rows of eight, left pixel in the high nybble; in XOR mode each
// row is XORed into a running row and the running row is what is written.

#include <array>

#include "level/decode_stream.h"
#include "level/decompress.h"
#include "model/hex_text.h"

namespace {

constexpr const char* FORMAT = "Nemesis";

// What the next eight stream bits mean when they begin with a table code.
struct CodeEntry
{
  std::uint8_t length = 0; // bits of the code; 0: no code starts with these bits
  std::uint8_t run = 0;    // pixels, 1-8
  std::uint8_t pixel = 0;
};

} // namespace

Decoded DecodeNemesis(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap)
{
  using namespace level_detail;
  Decoded decoded;
  const auto fail = [&](std::uint64_t at, std::string reason) {
    decoded.Error = MakeError(FORMAT, offset, at, std::move(reason));
    return decoded;
  };
  if (!HasBytes(image, offset, 2)) {
    decoded.End = image.size();
    return fail(image.size(), "the stream ends early");
  }
  const unsigned header = static_cast<unsigned>(image[offset] << 8 | image[offset + 1]);
  const bool xor_mode = (header & 0x8000u) != 0;
  const std::size_t rows = std::size_t{header & 0x7FFFu} * 8;
  if (rows * 4 > cap) {
    decoded.End = offset + 2;
    return fail(offset, "the header says " + HexText(rows / 8) + " tiles (" + HexText(rows * 4) +
                            " bytes), over the cap of " + HexText(cap) + " bytes");
  }

  // The code table, as a look-up on the next eight bits.
  std::array<CodeEntry, 256> codes{};
  std::uint64_t at = offset + 2;
  int pixel = -1;
  while (true) {
    if (at >= image.size()) {
      decoded.End = image.size();
      return fail(image.size(), "the code table runs past the end of the image");
    }
    const std::uint8_t byte = image[at];
    if (byte == 0xFF) {
      ++at;
      break;
    }
    if ((byte & 0x80u) != 0) {
      pixel = byte & 0x0F;
      ++at;
      continue;
    }
    if (at + 1 >= image.size()) {
      decoded.End = image.size();
      return fail(image.size(), "the code table runs past the end of the image");
    }
    const unsigned length = byte & 0x0Fu;
    const unsigned code = image[at + 1];
    if (pixel < 0)
      return fail(at, "a code table entry comes before any pixel value");
    if (length == 0 || length > 8)
      return fail(at, "a code table entry has a code of " + std::to_string(length) + " bits");
    if ((code >> length) != 0)
      return fail(at + 1, "a code does not fit its " + std::to_string(length) + " bits");
    const unsigned first = code << (8 - length);
    const unsigned count = 1u << (8 - length);
    for (unsigned i = 0; i < count; ++i)
      codes[first + i] = {static_cast<std::uint8_t>(length),
                          static_cast<std::uint8_t>(((byte >> 4) & 7u) + 1u),
                          static_cast<std::uint8_t>(pixel)};
    at += 2;
  }

  std::vector<std::uint8_t> out(rows * 4);
  MsbBitReader in(image, at);
  std::uint64_t row = 0; // the pixels of the row so far, the latest in the low nybble
  std::uint32_t running = 0;
  unsigned pixels = 0; // in `row`
  std::size_t written = 0;
  while (written < rows) {
    if (in.Available() < 13)
      in.Refill();
    unsigned run = 0;
    std::uint32_t value = 0;
    const std::uint64_t symbol = in.Position();
    if (in.Available() >= 6 && in.Peek(6) == 0x3F) {
      if (in.Available() < 13) {
        decoded.End = image.size();
        decoded.Bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written * 4));
        return fail(image.size(), "the stream ends early");
      }
      const std::uint32_t inline_run = in.Peek(13);
      in.Skip(13);
      run = ((inline_run >> 4) & 7u) + 1u;
      value = inline_run & 0x0Fu;
    } else {
      const CodeEntry& entry = codes[in.Peek(8)];
      if (entry.length == 0 || entry.length > in.Available()) {
        decoded.End = entry.length == 0 ? symbol : image.size();
        decoded.Bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written * 4));
        if (entry.length == 0 && in.Available() >= 8)
          return fail(symbol, "no code in the table matches the bits here");
        return fail(image.size(), "the stream ends early");
      }
      in.Skip(entry.length);
      run = entry.run;
      value = entry.pixel;
    }
    // The run fills the row a piece at a time: as many of its pixels as the row has room for.
    const std::uint64_t repeated = value * std::uint64_t{0x11111111};
    while (run > 0) {
      const unsigned take = run < 8 - pixels ? run : 8 - pixels;
      row = row << (4 * take) | repeated >> (32 - 4 * take);
      pixels += take;
      run -= take;
      if (pixels == 8) {
        const auto complete = static_cast<std::uint32_t>(row);
        running = xor_mode ? running ^ complete : complete;
        std::uint8_t* to = out.data() + written * 4;
        to[0] = static_cast<std::uint8_t>(running >> 24);
        to[1] = static_cast<std::uint8_t>(running >> 16);
        to[2] = static_cast<std::uint8_t>(running >> 8);
        to[3] = static_cast<std::uint8_t>(running);
        pixels = 0;
        row = 0;
        if (++written == rows)
          break; // the last row is complete; the rest of the run is never drawn
      }
    }
  }
  decoded.End = in.End();
  decoded.Bytes = std::move(out);
  return decoded;
}
