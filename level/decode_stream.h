#pragma once

// What the four decoders share: building an error, the growing output with its cap, and the
// most-significant-bit-first reader of Nemesis and Enigma. Internal to level/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "level/decompress.h"

namespace level_detail {

inline DecodeError MakeError(const char* format, std::uint64_t start, std::uint64_t offset,
                             std::string reason)
{
  return DecodeError{format, start, offset, std::move(reason)};
}

// "0x1000": the spelling of sizes and offsets in the messages.

// "the output would exceed the cap of 0x800 bytes"
std::string CapReason(std::size_t cap);

// A stream starting past the end of the image, or with fewer than `count` header bytes.
inline bool HasBytes(std::span<const std::uint8_t> image, std::uint64_t offset, std::uint64_t count)
{
  return offset <= image.size() && count <= image.size() - offset;
}

// Reads bits from the highest bit of each byte down, byte after byte, through a 64-bit buffer
// refilled eight bytes at a time. Peek may look past the available bits (they read as the
// image's next bits, or 0 past its end) but only available bits can be taken, so a symbol
// that needs bits past the image is a stream that ends early.
class MsbBitReader
{
public:
  MsbBitReader(std::span<const std::uint8_t> image, std::uint64_t position)
      : m_data(image.data()), m_size(image.size()), m_next(position)
  {}

  // Makes at least 56 bits available while the image has them. Away from the image's end it
  // loads eight bytes at once; the bits below the available ones are then the image's next
  // bits, which a later load writes again in the same place.
  void Refill()
  {
    if (m_count > 56)
      return;
    if (m_next <= m_size && m_size - m_next >= 8) {
      std::uint64_t word = 0;
      for (unsigned i = 0; i < 8; ++i)
        word = word << 8 | m_data[m_next + i];
      m_buffer |= word >> m_count;
      const unsigned bytes = (63 - m_count) / 8;
      m_next += bytes;
      m_count += bytes * 8;
      return;
    }
    while (m_count <= 56 && m_next < m_size) {
      m_buffer |= std::uint64_t{m_data[m_next++]} << (56 - m_count);
      m_count += 8;
    }
  }

  unsigned Available() const { return m_count; }

  // The next `n` bits (1-32) without taking them; see the class comment past Available().
  std::uint32_t Peek(unsigned n) const { return static_cast<std::uint32_t>(m_buffer >> (64 - n)); }

  // Takes `n` bits (0-32) that Available() holds.
  void Skip(unsigned n)
  {
    m_buffer = n < 64 ? m_buffer << n : 0;
    m_count -= n;
  }

  // Takes and returns `n` bits (0-32); false when the image ends first.
  bool Take(unsigned n, std::uint32_t& value)
  {
    if (n == 0) {
      value = 0;
      return true;
    }
    if (m_count < n) {
      Refill();
      if (m_count < n)
        return false;
    }
    value = Peek(n);
    Skip(n);
    return true;
  }

  // Image offset of the byte that holds the next bit to take.
  std::uint64_t Position() const { return m_next - (m_count + 7) / 8; }

  // Image offset just past the byte that holds the last bit taken.
  std::uint64_t End() const { return m_next - m_count / 8; }

private:
  const std::uint8_t* m_data;
  std::uint64_t m_size;
  std::uint64_t m_next;       // next image byte to load
  std::uint64_t m_buffer = 0; // unread bits, top-aligned
  unsigned m_count = 0;       // how many bits of m_buffer are unread
};

// The output of a decoder: grows by doubling up to the cap, so a stream pays for the bytes it
// writes and a corrupt size field cannot make it reserve gigabytes.
class OutputBuffer
{
public:
  explicit OutputBuffer(std::size_t cap, std::size_t expected = 0x1000) : m_cap(cap)
  {
    m_bytes.resize(expected < cap ? expected : cap);
  }

  std::size_t Size() const { return m_size; }
  std::size_t Cap() const { return m_cap; }

  // Room for `count` more bytes; false when that passes the cap.
  bool Reserve(std::size_t count)
  {
    if (count > m_cap - m_size)
      return false;
    if (count > m_bytes.size() - m_size) {
      std::size_t grown = m_bytes.size() * 2;
      if (grown < m_size + count)
        grown = m_size + count;
      if (grown > m_cap)
        grown = m_cap;
      m_bytes.resize(grown);
    }
    return true;
  }

  // The next free byte; valid for the count just reserved.
  std::uint8_t* Tail() { return m_bytes.data() + m_size; }
  std::uint8_t* Data() { return m_bytes.data(); }
  void Advance(std::size_t count) { m_size += count; }

  std::vector<std::uint8_t> Take()
  {
    m_bytes.resize(m_size);
    return std::move(m_bytes);
  }

private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_size = 0;
  std::size_t m_cap;
};

// Decodes one Kosinski stream from `offset`, appending to `out`, at most `limit` bytes in all
// (out.Size() included). On a stream that would pass `limit` the error gives
// `overflow_reason`. Sets `end` just past the last byte used.
std::optional<DecodeError>
DecodeKosinskiStream(std::span<const std::uint8_t> image, std::uint64_t offset, OutputBuffer& out,
                     std::size_t limit, const char* format, std::uint64_t start,
                     const std::string& overflow_reason, std::uint64_t& end);

} // namespace level_detail
