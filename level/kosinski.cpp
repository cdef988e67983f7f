// Kosinski: LZ77 with its control bits in 16-bit descriptor fields stored low byte first and
// taken from bit 0 up. The next field is read as soon as the 16th bit of a field is taken,
// before any data byte of the command that took it.
//
//   1            a literal byte follows
//   0 0 a b      a short match of (a*2 + b) + 2 bytes; one byte d: distance 256 - d
//   0 1          a long match; bytes L, H: distance 0x2000 - ((H & F8) << 5 | L); length
//                (H & 7) + 2, or when H & 7 is 0 one more byte N: 0 ends the stream, 1 does
//                nothing, otherwise the length is N + 1
//
// Matches copy byte by byte and may overlap what they write.

#include <cstring>

#include "level/decode_stream.h"
#include "level/decompress.h"

namespace level_detail {

namespace {

// The descriptor bits and the data bytes, read in the stream's one order.
class KosinskiReader
{
public:
  KosinskiReader(std::span<const std::uint8_t> image, std::uint64_t position)
      : m_data(image.data()), m_size(image.size()), m_next(position)
  {}

  // Loads the first descriptor field; false when the image ends first.
  bool Start() { return LoadField(); }

  // Takes a control bit; false when the next field, read right after a field's 16th bit,
  // lies past the image.
  bool Bit(unsigned& bit)
  {
    bit = m_field & 1u;
    m_field >>= 1;
    if (--m_left == 0)
      return LoadField();
    return true;
  }

  bool Byte(std::uint8_t& byte)
  {
    if (m_next >= m_size)
      return false;
    byte = m_data[m_next++];
    return true;
  }

  std::uint64_t Position() const { return m_next; }

private:
  bool LoadField()
  {
    if (m_next > m_size || m_size - m_next < 2)
      return false;
    m_field = static_cast<std::uint32_t>(m_data[m_next] | m_data[m_next + 1] << 8);
    m_next += 2;
    m_left = 16;
    return true;
  }

  const std::uint8_t* m_data;
  std::uint64_t m_size;
  std::uint64_t m_next;
  std::uint32_t m_field = 0;
  unsigned m_left = 0;
};

} // namespace

std::optional<DecodeError>
DecodeKosinskiStream(std::span<const std::uint8_t> image, std::uint64_t offset, OutputBuffer& out,
                     std::size_t limit, const char* format, std::uint64_t start,
                     const std::string& overflow_reason, std::uint64_t& end)
{
  KosinskiReader in(image, offset);
  const std::size_t first = out.Size(); // a match reaches back no further than this stream
  const auto ends_early = [&] {
    end = image.size();
    return MakeError(format, start, image.size(), "the stream ends early");
  };
  if (offset > image.size() || !in.Start())
    return ends_early();

  while (true) {
    const std::uint64_t command = in.Position();
    unsigned bit = 0;
    if (!in.Bit(bit))
      return ends_early();
    if (bit == 1) {
      std::uint8_t literal = 0;
      if (!in.Byte(literal))
        return ends_early();
      if (out.Size() >= limit || !out.Reserve(1)) {
        end = in.Position();
        return MakeError(format, start, command, overflow_reason);
      }
      *out.Tail() = literal;
      out.Advance(1);
      continue;
    }

    if (!in.Bit(bit))
      return ends_early();
    std::size_t length = 0;
    std::size_t distance = 0;
    if (bit == 0) {
      unsigned high = 0;
      unsigned low = 0;
      std::uint8_t d = 0;
      if (!in.Bit(high) || !in.Bit(low) || !in.Byte(d))
        return ends_early();
      length = high * 2 + low + 2;
      distance = 256u - d;
    } else {
      std::uint8_t low = 0;
      std::uint8_t high = 0;
      if (!in.Byte(low) || !in.Byte(high))
        return ends_early();
      distance = 0x2000u - (static_cast<std::size_t>(high & 0xF8u) << 5 | low);
      if ((high & 7u) != 0) {
        length = (high & 7u) + 2u;
      } else {
        std::uint8_t count = 0;
        if (!in.Byte(count))
          return ends_early();
        if (count == 0) {
          end = in.Position();
          return std::nullopt;
        }
        if (count == 1)
          continue;
        length = count + 1u;
      }
    }

    if (distance > out.Size() - first) {
      end = in.Position();
      return MakeError(format, start, command, "a match reaches before the start of the output");
    }
    if (length > limit - out.Size() || !out.Reserve(length)) {
      end = in.Position();
      return MakeError(format, start, command, overflow_reason);
    }
    std::uint8_t* to = out.Tail();
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) // overlapping: repeats the last `distance` bytes
        to[i] = from[i];
    }
    out.Advance(length);
  }
}

} // namespace level_detail

Decoded DecodeKosinski(std::span<const std::uint8_t> image, std::uint64_t offset, std::size_t cap)
{
  using namespace level_detail;
  OutputBuffer out(cap);
  Decoded decoded;
  decoded.Error = DecodeKosinskiStream(image, offset, out, cap, "Kosinski", offset, CapReason(cap),
                                       decoded.End);
  decoded.Bytes = out.Take();
  return decoded;
}
