/*
 * Builds synthetic game images for tests, plus label-file text and a file writer. Each GameShape
 * bundles header text, pointer-table offset, palette destination, default image size and a span
 * over that game's table rows. GameShapeOf picks a shape by number. BuildGameImage fills a
 * RomImage from it in a fixed order: filler bytes, then header, then table rows and each row's
 * color words from PatternWord, and the checksum last. In every shape the first row's address is
 * the table offset plus eight bytes per row, so palette data starts right after the table.
 */
#include "tests/support/game_images.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace {

// Addresses and length codes of the real pointer tables, row 1 first.
constexpr GameRow GAME1_ROWS[] = {
    {0x2208, 31}, {0x2288, 31}, {0x2308, 31}, {0x2388, 7},  {0x23A8, 23},
    {0x2408, 23}, {0x24E8, 23}, {0x2548, 23}, {0x25A8, 23}, {0x2608, 23},
    {0x26C8, 31}, {0x2468, 31}, {0x2748, 23}, {0x27A8, 31}, {0x2668, 23},
    {0x2828, 7},  {0x2848, 7},  {0x2868, 31}, {0x28E8, 15}, {0x2928, 31},
};
constexpr GameRow GAME2_ROWS[] = {
    {0x2200, 31}, {0x2280, 31}, {0x2300, 31}, {0x2380, 7},  {0x23A0, 23},
    {0x2400, 23}, {0x24E0, 23}, {0x2540, 23}, {0x25A0, 23}, {0x2600, 23},
    {0x26C0, 31}, {0x2460, 31}, {0x2740, 23}, {0x27A0, 31}, {0x2660, 23},
    {0x2820, 7},  {0x2840, 7},  {0x2860, 31}, {0x28E0, 15}, {0x2920, 31},
};
// Several rows repeat one address, such as 0x2A22 at rows 5, 6, 8 and 14, so their palette data is
// shared and the builder writes it once per row.
constexpr GameRow GAME3_ROWS[] = {
    {0x28C2, 31}, {0x2942, 7},  {0x2962, 31}, {0x29E2, 15}, {0x2A22, 23}, {0x2A22, 23},
    {0x2A82, 23}, {0x2A22, 23}, {0x2AE2, 23}, {0x2AE2, 23}, {0x2B42, 23}, {0x2BA2, 23},
    {0x2C02, 23}, {0x2A22, 23}, {0x2CE2, 23}, {0x2D42, 23}, {0x2DA2, 23}, {0x2E02, 23},
    {0x2EE2, 23}, {0x2F42, 23}, {0x3022, 23}, {0x2C62, 31}, {0x2E62, 31}, {0x2FA2, 31},
    {0x3162, 23}, {0x3082, 7},  {0x30A2, 7},  {0x31C2, 7},  {0x31E2, 7},  {0x3202, 7},
    {0x3222, 7},  {0x3242, 7},  {0x3262, 7},  {0x3282, 7},  {0x32A2, 7},  {0x32C2, 7},
    {0x32E2, 7},  {0x30C2, 7},  {0x30E2, 31}, {0x3302, 31},
};
constexpr GameRow GAME4_ROWS[] = {
    {0x2A16, 31}, {0x2A96, 31}, {0x2B16, 31}, {0x2B96, 7},  {0x2BB6, 23},
    {0x2BB6, 23}, {0x2C16, 23}, {0x2BB6, 23}, {0x2C76, 23}, {0x2C76, 23},
    {0x2F36, 23}, {0x2CD6, 23}, {0x2D36, 23}, {0x2BB6, 23}, {0x2E16, 23},
    {0x2E76, 23}, {0x2ED6, 23}, {0x2F96, 23}, {0x2BB6, 23}, {0x3076, 23},
    {0x2BB6, 23}, {0x2D96, 31}, {0x2FF6, 31}, {0x30D6, 31}, {0x3156, 31},
};
// These addresses lie far above the first four shapes', which is why this shape's default image
// size is 0x90000.
constexpr GameRow GAME5_ROWS[] = {
    {0x8C134, 31}, {0x8C1B4, 7},  {0x8C1D4, 31}, {0x8C234, 7},  {0x8C274, 31}, {0x8C2F4, 7},
    {0x8C134, 31}, {0x8C134, 31}, {0x8C134, 31}, {0x8C134, 31}, {0x8C314, 23}, {0x8C3D4, 23},
    {0x8C594, 23}, {0x8C5F4, 23}, {0x8C754, 23}, {0x8C754, 23}, {0x8C7B4, 23}, {0x8C7B4, 23},
    {0x8C894, 23}, {0x8C894, 23}, {0x8C894, 23}, {0x8C8F4, 23}, {0x8C9D4, 23}, {0x8CA34, 23},
    {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23},
    {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23},
    {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CB74, 23}, {0x8CBD4, 23}, {0x8CBD4, 23},
    {0x8C374, 23}, {0x8C494, 31}, {0x8C514, 31}, {0x8CA94, 31}, {0x8CA94, 31}, {0x8CB14, 23},
    {0x8C434, 23}, {0x8C654, 31}, {0x8C6D4, 31}, {0x8CD54, 23}, {0x8CC34, 23}, {0x8CC94, 23},
    {0x8CCF4, 23}, {0x8CDB4, 23}, {0x8CE14, 23}, {0x8C954, 31}, {0x8C814, 31}, {0x8C374, 23},
};
constexpr GameRow GAME6_ROWS[] = {
    {0xA893C, 31}, {0xA89BC, 7},  {0xA89DC, 31}, {0xA8A3C, 7},  {0xA8A7C, 31}, {0xA8AFC, 7},
    {0xA893C, 31}, {0xA893C, 31}, {0xA893C, 31}, {0xA893C, 31}, {0xA8B1C, 23}, {0xA8BDC, 23},
    {0xA8D9C, 23}, {0xA8DFC, 23}, {0xA8F5C, 23}, {0xA8F5C, 23}, {0xA8FBC, 23}, {0xA8FBC, 23},
    {0xA909C, 23}, {0xA90FC, 23}, {0xA915C, 23}, {0xA91BC, 23}, {0xA929C, 23}, {0xA92FC, 23},
    {0xA943C, 23}, {0xA949C, 23}, {0xA94FC, 23}, {0xA955C, 23}, {0xA967C, 23}, {0xA96DC, 23},
    {0xA973C, 23}, {0xA979C, 23}, {0xA98BC, 23}, {0xA991C, 23}, {0xA997C, 23}, {0xA997C, 23},
    {0xA97FC, 23}, {0xA985C, 23}, {0xA99DC, 23}, {0xA99DC, 23}, {0xA9A3C, 23}, {0xA9A3C, 23},
    {0xA8B7C, 23}, {0xA8C9C, 31}, {0xA8D1C, 31}, {0xA935C, 31}, {0xA935C, 31}, {0xA93DC, 23},
    {0xA8C3C, 23}, {0xA8E5C, 31}, {0xA8EDC, 31}, {0xA9BBC, 23}, {0xA9A9C, 23}, {0xA9AFC, 23},
    {0xA9B5C, 23}, {0xA9C1C, 23}, {0xA9C7C, 23}, {0xA921C, 31}, {0xA901C, 31}, {0xA8B7C, 23},
    {0xA95BC, 23}, {0xA961C, 23}, {0xA9CDC, 23}, {0xA9D3C, 23}, {0xA9D9C, 23}, {0xA9D9C, 23},
};

// Entries are in game-number order because GameShapeOf indexes with game − 1; fields follow
// GameShape's order: game, title, serial, table offset, destination, image size, rows.
const std::array<GameShape, 6> SHAPES = {{
    {1, titles::SONIC1, "GM 00001009-00", 0x2168, 0xFB00, 0x4000, GAME1_ROWS},
    {2, titles::SONIC1, "GM 00004049-01", 0x2160, 0xFB00, 0x4000, GAME2_ROWS},
    {3, titles::SONIC2, "GM 00001051-01", 0x2782, 0xFB00, 0x4000, GAME3_ROWS},
    {4, titles::SONIC2, "GM 00004049-01", 0x294E, 0xFB00, 0x4000, GAME4_ROWS},
    {5, titles::SONIC3, "GM MK-1079 -00", 0x8BF54, 0xFC00, 0x90000, GAME5_ROWS},
    {6, titles::SK, "GM MK-1563 -00", 0xA872C, 0xFC00, 0xB0000, GAME6_ROWS},
}};

} // namespace

const GameShape& GameShapeOf(int game)
{
  // Numbers outside 1 to 6 throw instead of indexing past SHAPES; 0 gives "no game 0".
  if (game < 1 || game > 6)
    throw std::out_of_range("no game " + std::to_string(game));
  return SHAPES[static_cast<std::size_t>(game - 1)];
}

std::uint8_t LinesOfCode(std::uint8_t length_code)
{
  // Each valid code is eight times the line count minus one, so 23 gives 3 lines of 32 bytes; any
  // other code gives 0 and the builder writes no color data for that row.
  switch (length_code) {
  case 7:
    return 1;
  case 15:
    return 2;
  case 23:
    return 3;
  case 31:
    return 4;
  default:
    return 0;
  }
}

ColorWord PatternWord(std::size_t row, std::size_t line, std::size_t color)
{
  const std::size_t h = row * 131 + line * 37 + color * 11;
  auto first = static_cast<std::uint8_t>(h & 0x0E);
  auto second = static_cast<std::uint8_t>((h * 7 + 3) & 0xEE);
  if (h % 5 == 0)
    first = static_cast<std::uint8_t>(first | 0x31); // high nibble and bit 0 carry nothing
  if (h % 3 == 0)
    second = static_cast<std::uint8_t>(second | 0x11); // bits 4 and 0 carry nothing
  return {first, second};
}

RomImage BuildGameImage(int game, std::size_t size)
{
  const GameShape& shape = GameShapeOf(game);
  RomImage image(size == 0 ? shape.image_size : size);
  for (std::size_t i = 0; i < image.Size(); ++i)
    image.Bytes()[i] = static_cast<std::uint8_t>((i * 29 + (i >> 9)) ^ 0x5A);
  image.SetHeader(shape.title_half, shape.serial);
  // k counts rows from 1, the numbering PatternWord takes; row k's 8-byte entry sits at
  // table_offset + 8*(k−1), e.g. game 1 row 2 at 0x2170.
  for (std::size_t k = 1; k <= shape.rows.size(); ++k) {
    const GameRow& row = shape.rows[k - 1];
    const std::uint8_t lines = LinesOfCode(row.length_code);
    image.PutTableRow(shape.table_offset + 8 * (k - 1), row.address, row.length_code,
                      shape.destination);
    for (std::size_t line = 1; line <= lines; ++line) {
      for (std::size_t color = 0; color < 16; ++color)
        image.PutColor(row.address + 32 * (line - 1) + 2 * color, PatternWord(k, line, color));
    }
  }
  // Runs after every color word is in place, so the checksum covers the finished bytes.
  image.UpdateChecksum();
  return image;
}

std::string LabelFileText(std::size_t records)
{
  // Zero records give an empty string.
  std::string text;
  for (std::size_t k = 1; k <= records; ++k) {
    const std::string name = "Palette " + std::to_string(k);
    text += '"' + name + '"';
    for (int line = 1; line <= 4; ++line)
      text += ",\"" + name + " line " + std::to_string(line) + '"';
    text += "\r\n";
  }
  return text;
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text)
{
  // Binary mode keeps CR LF byte for byte; trunc drops old content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A failed open also leaves the stream failed, so this one test covers opening and writing.
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}
