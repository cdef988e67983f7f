#include "cli/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// The CRC-32 of PNG chunks (polynomial EDB88320), over the chunk type and data.
class Crc32
{
public:
  Crc32()
  {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      m_table[n] = c;
    }
  }
  std::uint32_t Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) const
  {
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
      c = m_table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }

private:
  std::array<std::uint32_t, 256> m_table{};
};

// A zlib stream (RFC 1950) of one deflate block (RFC 1951) with the fixed Huffman codes:
// LZ77 over a 32 KiB window finds the repeats that level pictures are made of (tiles that
// recur along a row, rows that repeat when scaled). It takes its input piece by piece and
// keeps only the window and what has not yet been coded.
class Deflater
{
public:
  explicit Deflater(std::vector<std::uint8_t>& out)
      : m_out(out),
        // Zeroed by the system page by page as they are first used: a small picture touches a
        // few of them.
        m_head(static_cast<std::int32_t*>(std::calloc(HASH_SIZE, sizeof(std::int32_t)))),
        m_prev(static_cast<std::int32_t*>(std::calloc(WINDOW, sizeof(std::int32_t))))
  {
    if (m_head == nullptr || m_prev == nullptr)
      throw std::bad_alloc();
    m_out.push_back(0x78); // deflate, 32 KiB window
    m_out.push_back(0x01); // no dictionary; the check bits make 0x7801 a multiple of 31
    PutBits(1, 1);         // the final block,
    PutBits(1, 2);         // with the fixed codes
  }

  void Write(const std::uint8_t* data, std::size_t size)
  {
    Adler(data, size);
    m_data.insert(m_data.end(), data, data + size);
    // A match may reach MAX_MATCH bytes ahead: code only what has that much after it.
    if (m_data.size() - m_pos >= 2 * MAX_MATCH)
      Code(m_data.size() - MAX_MATCH);
    if (m_pos > 2 * WINDOW)
      Slide();
  }

  void Finish()
  {
    Code(m_data.size());
    PutSymbol(256); // end of block
    if (m_bit_count > 0)
      PutBits(0, 8 - m_bit_count);
    for (int shift = 24; shift >= 0; shift -= 8)
      m_out.push_back(static_cast<std::uint8_t>((m_adler_b << 16 | m_adler_a) >> shift));
  }

private:
  static constexpr std::size_t WINDOW = 32768;
  static constexpr std::size_t MIN_MATCH = 3;
  static constexpr std::size_t MAX_MATCH = 258;
  static constexpr int HASH_BITS = 15;
  static constexpr std::size_t HASH_SIZE = std::size_t{1} << HASH_BITS;
  static constexpr int MAX_CHAIN = 16; // candidates tried a position

  struct Free
  {
    void operator()(std::int32_t* table) const { std::free(table); }
  };

  void Adler(const std::uint8_t* data, std::size_t size)
  {
    constexpr std::uint32_t MOD = 65521;
    while (size > 0) {
      // 5552 bytes cannot overflow the sums before the modulo.
      const std::size_t run = std::min<std::size_t>(size, 5552);
      for (std::size_t i = 0; i < run; ++i) {
        m_adler_a += data[i];
        m_adler_b += m_adler_a;
      }
      m_adler_a %= MOD;
      m_adler_b %= MOD;
      data += run;
      size -= run;
    }
  }

  // Bits go out least significant first; Huffman codes are sent most significant bit first.
  void PutBits(std::uint32_t bits, int count)
  {
    m_bits |= std::uint64_t{bits} << m_bit_count;
    m_bit_count += count;
    while (m_bit_count >= 8) {
      m_out.push_back(static_cast<std::uint8_t>(m_bits));
      m_bits >>= 8;
      m_bit_count -= 8;
    }
  }
  void PutCode(std::uint32_t code, int length)
  {
    std::uint32_t reversed = 0;
    for (int k = 0; k < length; ++k)
      reversed |= ((code >> k) & 1u) << (length - 1 - k);
    PutBits(reversed, length);
  }
  // A literal/length symbol in the fixed code.
  void PutSymbol(std::uint32_t symbol)
  {
    if (symbol < 144)
      PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
      PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
      PutCode(symbol - 256, 7);
    else
      PutCode(0xC0 + symbol - 280, 8);
  }
  void PutMatch(std::size_t length, std::size_t distance)
  {
    static constexpr std::uint16_t LENGTH_BASE[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::uint8_t LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::uint16_t DISTANCE_BASE[] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr std::uint8_t DISTANCE_EXTRA[] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                      4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                      9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    std::size_t code = 28;
    while (LENGTH_BASE[code] > length)
      --code;
    PutSymbol(static_cast<std::uint32_t>(257 + code));
    PutBits(static_cast<std::uint32_t>(length - LENGTH_BASE[code]), LENGTH_EXTRA[code]);
    code = 29;
    while (DISTANCE_BASE[code] > distance)
      --code;
    PutCode(static_cast<std::uint32_t>(code), 5);
    PutBits(static_cast<std::uint32_t>(distance - DISTANCE_BASE[code]), DISTANCE_EXTRA[code]);
  }

  std::size_t Hash(std::size_t at) const
  {
    const std::uint32_t key =
        std::uint32_t{m_data[at]} << 10 ^ std::uint32_t{m_data[at + 1]} << 5 ^ m_data[at + 2];
    return (key * 2654435761u >> (32 - HASH_BITS)) & ((1u << HASH_BITS) - 1);
  }

  // Codes the input up to `end` (an index into m_data).
  void Code(std::size_t end)
  {
    while (m_pos < end) {
      const std::size_t left = m_data.size() - m_pos;
      std::size_t best_length = 0;
      std::size_t best_distance = 0;
      if (left >= MIN_MATCH) {
        const std::size_t hash = Hash(m_pos);
        // Positions count from 1 in the tables, so that their zeroed memory means none.
        const std::int64_t here = m_base + static_cast<std::int64_t>(m_pos) + 1;
        const std::size_t longest = std::min(left, MAX_MATCH);
        std::int64_t candidate = m_head[hash];
        for (int tries = 0; tries < MAX_CHAIN && candidate != 0; ++tries) {
          const std::int64_t distance = here - candidate;
          if (distance <= 0 || distance > static_cast<std::int64_t>(WINDOW))
            break;
          const std::uint8_t* a = &m_data[m_pos];
          const std::uint8_t* b = a - distance;
          std::size_t length = 0;
          while (length < longest && a[length] == b[length])
            ++length;
          if (length > best_length) {
            best_length = length;
            best_distance = static_cast<std::size_t>(distance);
            if (length == longest)
              break;
          }
          candidate = m_prev[static_cast<std::size_t>(candidate) & (WINDOW - 1)];
        }
        m_prev[static_cast<std::size_t>(here) & (WINDOW - 1)] = m_head[hash];
        m_head[hash] = static_cast<std::int32_t>(here);
      }
      if (best_length >= MIN_MATCH) {
        PutMatch(best_length, best_distance);
        m_pos += best_length;
      } else {
        PutSymbol(m_data[m_pos]);
        ++m_pos;
      }
    }
  }

  // Drops what lies more than a window behind the next byte to code.
  void Slide()
  {
    const std::size_t drop = m_pos - WINDOW;
    m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(drop));
    m_pos -= drop;
    m_base += static_cast<std::int64_t>(drop);
  }

  std::vector<std::uint8_t>& m_out;
  std::vector<std::uint8_t> m_data; // the window and what is not coded yet
  std::size_t m_pos = 0;            // the next byte to code, in m_data
  std::int64_t m_base = 0;          // the input position of m_data[0]
  // The latest input position (from 1) of each hash, and each position's previous one.
  std::unique_ptr<std::int32_t[], Free> m_head;
  std::unique_ptr<std::int32_t[], Free> m_prev;
  std::uint64_t m_bits = 0;
  int m_bit_count = 0;
  std::uint32_t m_adler_a = 1;
  std::uint32_t m_adler_b = 0;
};

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Compressed bytes are sent on in chunks of about this size.
constexpr std::size_t IDAT_BYTES = 1u << 16;

} // namespace

struct PngStream::State
{
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;
  std::uint32_t rows = 0;
  bool failed = false;
  ByteSink sink;
  std::vector<std::uint8_t> previous; // the last row, to send a repeat as "same as above"
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> compressed;
  std::unique_ptr<Deflater> deflater;

  // A chunk: length, type, data, CRC of type and data.
  bool PutChunk(const char type[4], std::span<const std::uint8_t> data)
  {
    static const Crc32 crc;
    const auto byte = [](std::uint32_t value, int shift) {
      return static_cast<std::uint8_t>(value >> shift);
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::array<std::uint8_t, 8> head = {byte(size, 24),
                                              byte(size, 16),
                                              byte(size, 8),
                                              byte(size, 0),
                                              static_cast<std::uint8_t>(type[0]),
                                              static_cast<std::uint8_t>(type[1]),
                                              static_cast<std::uint8_t>(type[2]),
                                              static_cast<std::uint8_t>(type[3])};
    std::uint32_t check = crc.Update(0, head.data() + 4, 4);
    check = crc.Update(check, data.data(), data.size());
    const std::array<std::uint8_t, 4> tail = {byte(check, 24), byte(check, 16), byte(check, 8),
                                              byte(check, 0)};
    failed = failed || !sink(head) || (!data.empty() && !sink(data)) || !sink(tail);
    return !failed;
  }

  bool SendCompressed(bool all)
  {
    if (compressed.size() < IDAT_BYTES && !(all && !compressed.empty()))
      return !failed;
    const bool sent = PutChunk("IDAT", compressed);
    compressed.clear();
    return sent;
  }
};

PngStream::PngStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PngStream::PngStream(PngStream&&) noexcept = default;
PngStream& PngStream::operator=(PngStream&&) noexcept = default;
PngStream::~PngStream() = default;

std::optional<PngStream> PngStream::Start(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint32_t> palette, ByteSink sink,
                                          std::string* error)
{
  const auto fail = [error](std::string reason) {
    if (error != nullptr)
      *error = std::move(reason);
    return std::nullopt;
  };
  if (width == 0 || height == 0 || std::uint64_t{width} * height > MAX_PNG_PIXELS)
    return fail("a PNG of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is outside what qvpal writes (1 to " + std::to_string(MAX_PNG_PIXELS) +
                " pixels)");
  if (palette.size() > 256)
    return fail("an indexed PNG has 1 to 256 colors");
  auto state = std::make_unique<State>();
  state->width = width;
  state->height = height;
  state->row_bytes = std::size_t{width} * (palette.empty() ? 3 : 1);
  state->sink = std::move(sink);
  state->deflater = std::make_unique<Deflater>(state->compressed);

  static constexpr std::uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBE32(header, width);
  PutBE32(header, height);
  header.push_back(8);                                  // bits per sample or index
  header.push_back(palette.empty() ? 2 : 3);            // true color, or indexed
  header.insert(header.end(), {std::uint8_t{0}, 0, 0}); // deflate, filters, no interlace
  std::vector<std::uint8_t> colors;
  for (const std::uint32_t color : palette)
    colors.insert(colors.end(),
                  {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                   static_cast<std::uint8_t>(color)});
  if (!state->sink(SIGNATURE) || !state->PutChunk("IHDR", header) ||
      (!colors.empty() && !state->PutChunk("PLTE", colors)))
    return fail("the PNG's first bytes could not be written");
  return PngStream(std::move(state));
}

bool PngStream::AddRow(std::span<const std::uint8_t> row)
{
  State& s = *m_state;
  if (s.failed || row.size() != s.row_bytes || s.rows >= s.height)
    return false;
  // A row like the one above goes as filter 2 ("up"): all zeros, which compress to nearly
  // nothing. Others go unfiltered.
  const bool repeat = s.rows > 0 && std::equal(row.begin(), row.end(), s.previous.begin());
  s.filtered.assign(1, repeat ? 2 : 0);
  if (repeat)
    s.filtered.resize(1 + row.size(), 0);
  else
    s.filtered.insert(s.filtered.end(), row.begin(), row.end());
  s.deflater->Write(s.filtered.data(), s.filtered.size());
  s.previous.assign(row.begin(), row.end());
  ++s.rows;
  return s.SendCompressed(false);
}

bool PngStream::Finish()
{
  State& s = *m_state;
  if (s.failed || s.rows != s.height)
    return false;
  s.deflater->Finish();
  if (!s.SendCompressed(true))
    return false;
  return s.PutChunk("IEND", {});
}

namespace {

std::optional<std::string> WholePng(std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> pixels,
                                    std::span<const std::uint32_t> palette, std::string* error)
{
  std::string out;
  std::optional<PngStream> png = PngStream::Start(
      width, height, palette,
      [&out](std::span<const std::uint8_t> bytes) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
      },
      error);
  if (!png)
    return std::nullopt;
  const std::size_t row_bytes = std::size_t{width} * (palette.empty() ? 3 : 1);
  if (pixels.size() < row_bytes * height) {
    if (error != nullptr)
      *error = "the picture has fewer pixels than its size";
    return std::nullopt;
  }
  for (std::uint32_t y = 0; y < height; ++y)
    png->AddRow(pixels.subspan(row_bytes * y, row_bytes));
  png->Finish();
  return out;
}

} // namespace

std::optional<std::string> EncodePngRgb(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgb, std::string* error)
{
  return WholePng(width, height, rgb, {}, error);
}

std::optional<std::string> EncodePngIndexed(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> indices,
                                            std::span<const std::uint32_t> palette,
                                            std::string* error)
{
  if (palette.empty()) {
    if (error != nullptr)
      *error = "an indexed PNG has 1 to 256 colors";
    return std::nullopt;
  }
  return WholePng(width, height, indices, palette, error);
}
