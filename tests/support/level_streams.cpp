#include "tests/support/level_streams.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace {

// Kosinski's control bits: 16-bit fields stored low byte first, filled from bit 0 up. A new
// field is set aside as soon as the 16th bit is written, before the data bytes of the command
// that wrote it, since that is when the decoder reads it.
class KosinskiWriter
{
public:
  KosinskiWriter() { m_out.assign(2, 0); }

  void Bit(unsigned bit)
  {
    if (bit != 0)
      m_out[m_field + m_bits / 8] |= static_cast<std::uint8_t>(1u << (m_bits % 8));
    if (++m_bits == 16) {
      m_field = m_out.size();
      m_out.push_back(0);
      m_out.push_back(0);
      m_bits = 0;
    }
  }

  void Byte(unsigned byte) { m_out.push_back(static_cast<std::uint8_t>(byte)); }

  std::vector<std::uint8_t> Take() { return std::move(m_out); }

private:
  std::vector<std::uint8_t> m_out;
  std::size_t m_field = 0;
  unsigned m_bits = 0;
};

// The longest earlier match for `at` within Kosinski's reach (8192 bytes back, 256 long),
// through chains of positions with the same three bytes.
struct Match
{
  std::size_t length = 0;
  std::size_t distance = 0;
};

class MatchFinder
{
public:
  explicit MatchFinder(std::span<const std::uint8_t> bytes)
      : m_bytes(bytes), m_previous(bytes.size(), NONE)
  {
    m_head.fill(NONE);
  }

  Match Find(std::size_t at) const
  {
    Match best;
    if (at + 3 > m_bytes.size())
      return best;
    std::size_t candidate = m_head[Hash(at)];
    for (int steps = 0; candidate != NONE && steps < 64; ++steps) {
      const std::size_t distance = at - candidate;
      if (distance > 0x2000)
        break;
      std::size_t length = 0;
      while (length < 256 && at + length < m_bytes.size() &&
             m_bytes[candidate + length] == m_bytes[at + length])
        ++length;
      if (length > best.length)
        best = {length, distance};
      candidate = m_previous[candidate];
    }
    return best;
  }

  // Adds the positions before `to` that are not in the chains yet.
  void AddUpTo(std::size_t to)
  {
    for (; m_added < to; ++m_added) {
      if (m_added + 3 > m_bytes.size())
        continue;
      const std::size_t hash = Hash(m_added);
      m_previous[m_added] = m_head[hash];
      m_head[hash] = m_added;
    }
  }

private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

  std::size_t Hash(std::size_t at) const
  {
    const unsigned key =
        static_cast<unsigned>(m_bytes[at] << 16 | m_bytes[at + 1] << 8 | m_bytes[at + 2]);
    return (key * 2654435761u) >> 20 & 0xFFFu;
  }

  std::span<const std::uint8_t> m_bytes;
  std::vector<std::size_t> m_previous;
  std::array<std::size_t, 0x1000> m_head{};
  std::size_t m_added = 0;
};

// Bits from the high bit of each byte down, as Nemesis and Enigma read them.
class MsbWriter
{
public:
  void Bits(std::uint32_t value, unsigned count)
  {
    for (unsigned i = count; i-- > 0;) {
      if (m_bits == 0)
        m_out.push_back(0);
      if ((value >> i & 1u) != 0)
        m_out.back() |= static_cast<std::uint8_t>(0x80u >> m_bits);
      m_bits = (m_bits + 1) % 8;
    }
  }

  std::vector<std::uint8_t>& Bytes() { return m_out; }

private:
  std::vector<std::uint8_t> m_out;
  unsigned m_bits = 0; // used in the last byte
};

} // namespace

std::vector<std::uint8_t> EncodeKosinski(std::span<const std::uint8_t> bytes)
{
  KosinskiWriter out;
  MatchFinder finder(bytes);
  std::size_t at = 0;
  while (at < bytes.size()) {
    finder.AddUpTo(at);
    const Match match = finder.Find(at);
    if (match.length < 3) {
      out.Bit(1);
      out.Byte(bytes[at]);
      ++at;
      continue;
    }
    out.Bit(0);
    if (match.length <= 5 && match.distance <= 256) {
      const unsigned code = static_cast<unsigned>(match.length - 2);
      out.Bit(0);
      out.Bit(code >> 1);
      out.Bit(code & 1u);
      out.Byte(static_cast<unsigned>(256 - match.distance));
    } else {
      const unsigned offset = static_cast<unsigned>(0x2000 - match.distance) & 0x1FFFu;
      out.Bit(1);
      out.Byte(offset & 0xFFu);
      if (match.length <= 9) {
        out.Byte((offset >> 5 & 0xF8u) | static_cast<unsigned>(match.length - 2));
      } else {
        out.Byte(offset >> 5 & 0xF8u);
        out.Byte(static_cast<unsigned>(match.length - 1));
      }
    }
    at += match.length;
  }
  out.Bit(0);
  out.Bit(1);
  out.Byte(0x00);
  out.Byte(0xF0);
  out.Byte(0x00);
  return out.Take();
}

std::vector<std::uint8_t> EncodeKosinskiModuled(std::span<const std::uint8_t> bytes)
{
  if (bytes.size() > 0xFFFF || bytes.size() == 0xA000)
    throw std::invalid_argument("Kosinski Moduled cannot hold this size");
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(bytes.size() >> 8),
                                   static_cast<std::uint8_t>(bytes.size())};
  for (std::size_t done = 0; done < bytes.size(); done += 0x1000) {
    const std::vector<std::uint8_t> module =
        EncodeKosinski(bytes.subspan(done, std::min<std::size_t>(0x1000, bytes.size() - done)));
    out.insert(out.end(), module.begin(), module.end());
    if (done + 0x1000 < bytes.size())
      out.resize(out.size() + (16 - module.size() % 16) % 16, 0);
  }
  return out;
}

std::vector<std::uint8_t> EncodeNemesis(std::span<const std::uint8_t> bytes, bool xor_mode)
{
  if (bytes.size() % 32 != 0 || bytes.size() / 32 > 0x7FFF)
    throw std::invalid_argument("Nemesis holds whole tiles only, at most 0x7FFF");

  // The pixels as stored: in XOR mode each row XORed with the row before it.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(bytes.size() * 2);
  std::uint32_t previous = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    const std::uint32_t row = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                              std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::uint32_t stored = xor_mode ? row ^ previous : row;
    previous = row;
    for (int shift = 28; shift >= 0; shift -= 4)
      pixels.push_back(static_cast<std::uint8_t>(stored >> shift & 0xFu));
  }

  // Runs of up to 8 equal pixels, keyed pixel * 8 + run - 1.
  std::vector<unsigned> runs;
  for (std::size_t at = 0; at < pixels.size();) {
    std::size_t run = 1;
    while (run < 8 && at + run < pixels.size() && pixels[at + run] == pixels[at])
      ++run;
    runs.push_back(pixels[at] * 8u + static_cast<unsigned>(run - 1));
    at += run;
  }

  // Codes for the 13 most frequent runs, the shortest first; no code starts with the six 1
  // bits of an inline run.
  struct Code
  {
    unsigned bits, length;
  };
  constexpr Code CODES[] = {{0b00, 2},    {0b01, 2},    {0b1000, 4},  {0b1001, 4},  {0b1010, 4},
                            {0b1011, 4},  {0b11000, 5}, {0b11001, 5}, {0b11010, 5}, {0b11011, 5},
                            {0b11100, 5}, {0b11101, 5}, {0b11110, 5}};
  std::map<unsigned, std::size_t> counts;
  for (unsigned key : runs)
    ++counts[key];
  std::vector<std::pair<std::size_t, unsigned>> by_count;
  for (const auto& [key, count] : counts)
    by_count.push_back({count, key});
  std::stable_sort(by_count.begin(), by_count.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::map<unsigned, Code> table;
  for (std::size_t i = 0; i < by_count.size() && i < std::size(CODES); ++i)
    table[by_count[i].second] = CODES[i];

  std::vector<std::uint8_t> out = {
      static_cast<std::uint8_t>((xor_mode ? 0x80u : 0u) | (bytes.size() / 32) >> 8),
      static_cast<std::uint8_t>(bytes.size() / 32)};
  int pixel = -1;
  for (const auto& [key, code] : table) { // keys sort by pixel value first
    if (static_cast<int>(key / 8) != pixel) {
      pixel = static_cast<int>(key / 8);
      out.push_back(static_cast<std::uint8_t>(0x80u | key / 8));
    }
    out.push_back(static_cast<std::uint8_t>((key % 8) << 4 | code.length));
    out.push_back(static_cast<std::uint8_t>(code.bits));
  }
  out.push_back(0xFF);

  MsbWriter stream;
  for (unsigned key : runs) {
    if (const auto found = table.find(key); found != table.end())
      stream.Bits(found->second.bits, found->second.length);
    else
      stream.Bits(0x3Fu << 7 | (key % 8) << 4 | key / 8, 13);
  }
  out.insert(out.end(), stream.Bytes().begin(), stream.Bytes().end());
  return out;
}

std::vector<std::uint8_t> EncodeEnigma(std::span<const std::uint16_t> words)
{
  unsigned largest_index = 1;
  unsigned attributes = 0;
  std::map<std::uint16_t, std::size_t> counts;
  for (std::uint16_t word : words) {
    largest_index = std::max(largest_index, word & 0x7FFu);
    attributes |= word & 0xF800u;
    ++counts[word];
  }
  unsigned index_bits = 0;
  while ((largest_index >> index_bits) != 0)
    ++index_bits;
  const unsigned mask = attributes >> 11; // 8000 -> bit 4 ... 0800 -> bit 0
  std::uint16_t incrementing = words.empty() ? 0 : words[0];
  std::uint16_t common = 0;
  std::size_t most = 0;
  for (const auto& [word, count] : counts) {
    if (count > most) {
      most = count;
      common = word;
    }
  }

  std::vector<std::uint8_t> out = {
      static_cast<std::uint8_t>(index_bits),        static_cast<std::uint8_t>(mask),
      static_cast<std::uint8_t>(incrementing >> 8), static_cast<std::uint8_t>(incrementing),
      static_cast<std::uint8_t>(common >> 8),       static_cast<std::uint8_t>(common)};
  MsbWriter stream;
  const auto inline_value = [&](std::uint16_t word) {
    for (unsigned bit = 5; bit-- > 0;) {
      if ((mask >> bit & 1u) != 0)
        stream.Bits(static_cast<unsigned>(word) >> (11 + bit) & 1u, 1);
    }
    stream.Bits(word & 0x7FFu, index_bits);
  };
  // How many words from `at` (up to 16) follow start, start + step, start + 2 * step, ...
  const auto run = [&](std::size_t at, std::uint16_t start, int step) {
    std::size_t length = 0;
    while (length < 16 && at + length < words.size() &&
           words[at + length] ==
               static_cast<std::uint16_t>(start + step * static_cast<int>(length)))
      ++length;
    return length;
  };
  const auto longest_inline_run = [&](std::size_t at, int& step) {
    std::size_t best = 0;
    for (int s : {0, 1, -1}) {
      const std::size_t length = run(at, words[at], s);
      if (length > best) {
        best = length;
        step = s;
      }
    }
    return best;
  };

  for (std::size_t at = 0; at < words.size();) {
    const std::size_t a_run = run(at, incrementing, 1);
    const std::size_t b_run = run(at, common, 0);
    int step = 0;
    if (a_run > 0 && a_run >= b_run) {
      stream.Bits(0b00, 2);
      stream.Bits(static_cast<std::uint32_t>(a_run - 1), 4);
      incrementing = static_cast<std::uint16_t>(incrementing + a_run);
      at += a_run;
    } else if (b_run > 0) {
      stream.Bits(0b01, 2);
      stream.Bits(static_cast<std::uint32_t>(b_run - 1), 4);
      at += b_run;
    } else if (const std::size_t length = longest_inline_run(at, step); length >= 2) {
      stream.Bits(step == 0 ? 0b100u : step == 1 ? 0b101u : 0b110u, 3);
      stream.Bits(static_cast<std::uint32_t>(length - 1), 4);
      inline_value(words[at]);
      at += length;
    } else {
      // Single values up to the next word that another command takes better.
      std::size_t count = 1;
      while (count < 15 && at + count < words.size() && words[at + count] != incrementing &&
             words[at + count] != common && longest_inline_run(at + count, step) < 2)
        ++count;
      stream.Bits(0b111, 3);
      stream.Bits(static_cast<std::uint32_t>(count - 1), 4);
      for (std::size_t i = 0; i < count; ++i)
        inline_value(words[at + i]);
      at += count;
    }
  }
  stream.Bits(0b1111111, 7);
  out.insert(out.end(), stream.Bytes().begin(), stream.Bytes().end());
  if (out.size() % 2 != 0)
    out.push_back(0);
  return out;
}

std::vector<std::uint8_t> BytesOfWords(std::span<const std::uint16_t> words)
{
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * 2);
  for (std::uint16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word));
  }
  return bytes;
}

std::vector<std::uint16_t> WordsOfBytes(std::span<const std::uint8_t> bytes)
{
  std::vector<std::uint16_t> words;
  words.reserve(bytes.size() / 2);
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
    words.push_back(static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]));
  return words;
}
