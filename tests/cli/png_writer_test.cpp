// The PNG writer against a decoder of its own (stb_image): pictures of every kind of row come
// back pixel for pixel, rows longer than the compressor's window and pictures of many chunks
// too; every chunk's CRC and the stream's Adler-32 are checked here independently; and what
// the writer refuses.

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/png_writer.h"

#ifdef QVP_READ_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#endif

namespace {

std::uint32_t ReadBE32(const std::string& bytes, std::size_t at)
{
  return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 |
         static_cast<std::uint8_t>(bytes[at + 3]);
}

// CRC-32 bit by bit, as the PNG format defines it.
std::uint32_t SlowCrc(const std::string& bytes, std::size_t from, std::size_t size)
{
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + size; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The chunks' types in order, each CRC checked; the IDAT chunks' data joined in `zlib`.
std::vector<std::string> Chunks(const std::string& png, std::string& zlib)
{
  std::vector<std::string> types;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = ReadBE32(png, at);
    types.push_back(png.substr(at + 4, 4));
    EXPECT_EQ(ReadBE32(png, at + 8 + length), SlowCrc(png, at + 4, 4 + length)) << types.back();
    if (types.back() == "IDAT")
      zlib += png.substr(at + 8, length);
    at += 12 + length;
  }
  return types;
}

// Rows of every kind: noise, runs, a row like the one above, one like a row far above.
std::vector<std::uint8_t> Rows(std::uint32_t width, std::uint32_t height, std::uint32_t colors)
{
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t& pixel = pixels[std::size_t{y} * width + x];
      switch (y % 5) {
      case 0:
        noise = noise * 1103515245u + 12345u;
        pixel = static_cast<std::uint8_t>((noise >> 16) % colors);
        break;
      case 1:
        pixel = static_cast<std::uint8_t>((x / 37) % colors);
        break;
      case 2:
      case 4:
        pixel = pixels[std::size_t{y - 1} * width + x];
        break;
      default:
        pixel = y >= 20 ? pixels[std::size_t{y - 20} * width + x] : 0;
        break;
      }
    }
  return pixels;
}

} // namespace

#ifdef QVP_READ_PNG
TEST(PngStream, PicturesComeBackPixelForPixelWithValidChunksAndChecksum)
{
  struct Case
  {
    const char* what;
    std::uint32_t width, height;
    bool indexed;
  };
  const Case cases[] = {
      {"one pixel", 1, 1, true},
      {"odd sizes, indexed", 301, 97, true},
      {"rows longer than the window", 70001, 9, true},
      {"many chunks, true color", 1000, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> palette;
    for (std::uint32_t k = 0; k < 200; ++k)
      palette.push_back(0xFF000000u | k * 0x010203u);
    const std::vector<std::uint8_t> values = Rows(c.width, c.height, c.indexed ? 200 : 256);
    std::vector<std::uint8_t> pixels;
    for (const std::uint8_t value : values)
      pixels.insert(pixels.end(), {value, static_cast<std::uint8_t>(value ^ 0x5A),
                                   static_cast<std::uint8_t>(value * 3)});
    std::string error;
    const std::optional<std::string> png =
        c.indexed ? EncodePngIndexed(c.width, c.height, values, palette, &error)
                  : EncodePngRgb(c.width, c.height, pixels, &error);
    ASSERT_TRUE(png) << error;

    std::string zlib;
    const std::vector<std::string> types = Chunks(*png, zlib);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(std::count(types.begin(), types.end(), "PLTE"), c.indexed ? 1 : 0);
    int inflated_size = 0;
    char* inflated =
        stbi_zlib_decode_malloc(zlib.data(), static_cast<int>(zlib.size()), &inflated_size);
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(inflated_size),
              std::size_t{c.height} * (1 + std::size_t{c.width} * (c.indexed ? 1 : 3)));
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (int i = 0; i < inflated_size; ++i) {
      a = (a + static_cast<std::uint8_t>(inflated[i])) % 65521;
      b = (b + a) % 65521;
    }
    EXPECT_EQ(ReadBE32(zlib, zlib.size() - 4), b << 16 | a);
    STBI_FREE(inflated);

    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* decoded =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png->data()),
                              static_cast<int>(png->size()), &width, &height, &channels, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, static_cast<int>(c.width));
    ASSERT_EQ(height, static_cast<int>(c.height));
    int wrong = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::uint32_t want = c.indexed ? palette[values[i]] & 0xFFFFFFu
                                           : std::uint32_t{pixels[3 * i]} << 16 |
                                                 std::uint32_t{pixels[3 * i + 1]} << 8 |
                                                 pixels[3 * i + 2];
      const std::uint32_t got = std::uint32_t{decoded[3 * i]} << 16 |
                                std::uint32_t{decoded[3 * i + 1]} << 8 | decoded[3 * i + 2];
      wrong += got != want ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    stbi_image_free(decoded);
  }
}
#endif

TEST(PngStream, RefusesWhatItCannotWriteAndStopsWhenTheSinkFails)
{
  const auto keep = [](std::span<const std::uint8_t>) { return true; };
  std::string error;
  EXPECT_FALSE(PngStream::Start(0, 5, {}, keep, &error));
  EXPECT_NE(error.find("outside what qvpal writes"), std::string::npos) << error;
  EXPECT_FALSE(PngStream::Start(1u << 15, 1u << 14, {}, keep, &error));
  EXPECT_FALSE(PngStream::Start(4, 4, std::vector<std::uint32_t>(257), keep, &error));
  EXPECT_FALSE(EncodePngIndexed(4, 4, std::vector<std::uint8_t>(16), {}, &error));
  EXPECT_FALSE(EncodePngRgb(4, 4, std::vector<std::uint8_t>(47), &error));

  std::optional<PngStream> png =
      PngStream::Start(4, 2, std::vector<std::uint32_t>(2), keep, &error);
  ASSERT_TRUE(png);
  EXPECT_FALSE(png->AddRow(std::vector<std::uint8_t>(5)));
  EXPECT_TRUE(png->AddRow(std::vector<std::uint8_t>(4)));
  EXPECT_FALSE(png->Finish()); // a row is missing
  EXPECT_TRUE(png->AddRow(std::vector<std::uint8_t>(4)));
  EXPECT_FALSE(png->AddRow(std::vector<std::uint8_t>(4))); // one too many
  EXPECT_TRUE(png->Finish());

  // A sink that takes the header and nothing after it.
  int calls = 0;
  std::optional<PngStream> stopped = PngStream::Start(
      300, 300, {}, [&calls](std::span<const std::uint8_t>) { return ++calls <= 4; }, &error);
  ASSERT_TRUE(stopped);
  bool all_added = true;
  std::uint32_t noise = 1;
  for (int row = 0; row < 300; ++row) {
    std::vector<std::uint8_t> bytes(900);
    for (std::uint8_t& byte : bytes) {
      noise = noise * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(noise >> 16);
    }
    all_added = stopped->AddRow(bytes) && all_added;
  }
  EXPECT_FALSE(all_added);
  EXPECT_FALSE(stopped->Finish());
}
