#include "cli/png_writer.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef QVP_WITH_PNG
// Only the deflate compressor of stb_image_write is used; the chunks are written here, so that
// an indexed image needs no expansion to true color.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#endif

namespace {

[[maybe_unused]] constexpr int DEFLATE_QUALITY = 8; // stb's default for PNG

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
  std::uint32_t Of(const std::uint8_t* data, std::size_t size) const
  {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
      c = m_table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }

private:
  std::array<std::uint32_t, 256> m_table{};
};

void PutBE32(std::string& out, std::uint32_t value)
{
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

void PutChunk(std::string& out, const char type[4], const std::uint8_t* data, std::size_t size)
{
  static const Crc32 crc;
  PutBE32(out, static_cast<std::uint32_t>(size));
  std::vector<std::uint8_t> typed(4 + size);
  std::memcpy(typed.data(), type, 4);
  if (size > 0)
    std::memcpy(typed.data() + 4, data, size);
  out.append(reinterpret_cast<const char*>(typed.data()), typed.size());
  PutBE32(out, crc.Of(typed.data(), typed.size()));
}

bool SizeOk(std::uint32_t width, std::uint32_t height, std::string* error)
{
  if (width == 0 || height == 0 || std::uint64_t{width} * height > MAX_PNG_PIXELS) {
    if (error != nullptr)
      *error = "a PNG of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is outside what qvpal writes (1 to " + std::to_string(MAX_PNG_PIXELS) +
               " pixels)";
    return false;
  }
  return true;
}

// Signature, header, optional palette, the compressed rows (each led by filter type 0), end.
std::optional<std::string> WritePng(std::uint32_t width, std::uint32_t height,
                                    std::uint8_t color_type, std::size_t bytes_per_pixel,
                                    std::span<const std::uint8_t> pixels,
                                    const std::vector<std::uint8_t>& palette, std::string* error)
{
#ifdef QVP_WITH_PNG
  const std::size_t row_bytes = std::size_t{width} * bytes_per_pixel;
  if (pixels.size() < row_bytes * height) {
    if (error != nullptr)
      *error = "the picture has fewer pixels than its size";
    return std::nullopt;
  }
  std::vector<std::uint8_t> rows;
  rows.reserve((row_bytes + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row_bytes * y),
                pixels.begin() + static_cast<std::ptrdiff_t>(row_bytes * (y + 1)));
  }
  int compressed_size = 0;
  unsigned char* compressed = stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()),
                                                 &compressed_size, DEFLATE_QUALITY);
  rows = {};
  if (compressed == nullptr) {
    if (error != nullptr)
      *error = "the PNG's compressor ran out of memory";
    return std::nullopt;
  }
  std::string out = "\x89PNG\r\n\x1A\n";
  std::uint8_t header[13] = {};
  const std::uint32_t fields[2] = {width, height};
  for (int k = 0; k < 2; ++k) {
    for (int b = 0; b < 4; ++b)
      header[4 * k + b] = static_cast<std::uint8_t>(fields[k] >> (24 - 8 * b));
  }
  header[8] = 8; // bits per sample or index
  header[9] = color_type;
  PutChunk(out, "IHDR", header, sizeof header);
  if (!palette.empty())
    PutChunk(out, "PLTE", palette.data(), palette.size());
  PutChunk(out, "IDAT", compressed, static_cast<std::size_t>(compressed_size));
  STBIW_FREE(compressed);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
#else
  (void)width, (void)height, (void)color_type, (void)bytes_per_pixel, (void)pixels, (void)palette;
  if (error != nullptr)
    *error = "this qvpal was built without stb_image_write, so it cannot write PNG";
  return std::nullopt;
#endif
}

} // namespace

std::optional<std::string> EncodePngRgb(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgb, std::string* error)
{
  if (!SizeOk(width, height, error))
    return std::nullopt;
  constexpr std::uint8_t TRUE_COLOR = 2;
  return WritePng(width, height, TRUE_COLOR, 3, rgb, {}, error);
}

std::optional<std::string> EncodePngIndexed(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> indices,
                                            std::span<const std::uint32_t> palette,
                                            std::string* error)
{
  if (!SizeOk(width, height, error))
    return std::nullopt;
  if (palette.empty() || palette.size() > 256) {
    if (error != nullptr)
      *error = "an indexed PNG has 1 to 256 colors";
    return std::nullopt;
  }
  std::vector<std::uint8_t> entries;
  for (const std::uint32_t color : palette) {
    entries.push_back(static_cast<std::uint8_t>(color >> 16));
    entries.push_back(static_cast<std::uint8_t>(color >> 8));
    entries.push_back(static_cast<std::uint8_t>(color));
  }
  constexpr std::uint8_t INDEXED = 3;
  return WritePng(width, height, INDEXED, 1, indices, entries, error);
}
