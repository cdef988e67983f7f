#include "tests/ui/test_image.h"

#include "model/color_codec.h"

PaletteColor TestLevels(std::size_t entry, std::size_t line, std::size_t color)
{
  return {static_cast<std::uint8_t>((entry + color) % 8),
          static_cast<std::uint8_t>((3 * line + color) % 8),
          static_cast<std::uint8_t>((5 * entry + line + 2 * color) % 8)};
}

RomImage BuildTestImage(bool recognised)
{
  RomImage image(0x3400);
  if (recognised)
    image.SetHeader(titles::SONIC1, "GM 00001009");
  else
    image.SetHeader("NOT A GAME THIS EDITOR KNOWS", "XX 00000000");
  for (std::size_t k = 0; k < std::size(TEST_ROWS); ++k) {
    const TestRow& row = TEST_ROWS[k];
    image.PutTableRow(TEST_TABLE_OFFSET + 8 * k, row.address,
                      static_cast<std::uint8_t>(8 * row.lines - 1));
    for (std::size_t line = 1; line <= row.lines; ++line)
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        image.PutColor(row.address + 32 * (line - 1) + 2 * color,
                       EncodeColorWord(TestLevels(k + 1, line, color)));
  }
  image.UpdateChecksum();
  return image;
}

std::string TestLabelText()
{
  std::string text;
  for (int k = 1; k <= 20; ++k) {
    const std::string n = std::to_string(k);
    text += "\"Palette " + n + "\"";
    for (int line = 1; line <= 4; ++line)
      text += ",\"Line " + std::to_string(line) + " of " + n + "\"";
    text += "\r\n";
  }
  return text;
}
