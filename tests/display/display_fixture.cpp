// Writes the files that the real-display tests open in the editor, and what they expect to
// read back: the synthetic game-1 image and its label file, an image with an unknown header,
// one whose pointer table gives no palette, the image as each edit scenario must save it, and
// the screen colors of the swatches the tests look at. Not a test on its own.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/color_codec.h"
#include "tests/support/rom_image.h"
#include "tests/ui/test_image.h"

namespace {

// Levels 0 to 7 show as 32 times the level on screen.
unsigned ScreenRgb(PaletteColor levels)
{
  return (32U * levels.Red) << 16 | (32U * levels.Green) << 8 | 32U * levels.Blue;
}

std::size_t ColorOffset(std::size_t entry, std::size_t line, std::size_t color)
{
  return TEST_ROWS[entry - 1].address + 32 * (line - 1) + 2 * color;
}

} // namespace

int main(int argc, char* argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const RomImage image = BuildTestImage();
  image.WriteTo(dir / "sonic.bin");
  BuildTestImage(false).WriteTo(dir / "unknown.bin");

  // A Sonic 1 header over an empty table: every row points at address 0 with no known length.
  RomImage no_table(0x3400);
  no_table.SetHeader(titles::SONIC1, "GM 00001009");
  no_table.UpdateChecksum();
  no_table.WriteTo(dir / "notable.bin");

  // Wheel to entry 2, then store the picker's start color (black) into line 1, color 3.
  RomImage wheel = image;
  wheel.PutColor(ColorOffset(2, 1, 3), EncodeColorWord({0, 0, 0}));
  wheel.UpdateChecksum();
  wheel.WriteTo(dir / "wheel.expected.bin");

  // On entry 1: pick line 1, color 2 with the right button, store it into line 2, color 5.
  RomImage pick = image;
  pick.PutColor(ColorOffset(1, 2, 5), EncodeColorWord(TestLevels(1, 1, 2)));
  pick.UpdateChecksum();
  pick.WriteTo(dir / "pick.expected.bin");

  std::ofstream(dir / "S1.DAT", std::ios::binary) << TestLabelText();

  // "entry line color RRGGBB" for the first two entries' lines.
  for (std::size_t entry = 1; entry <= 2; ++entry)
    for (std::size_t line = 1; line <= TEST_ROWS[entry - 1].lines; ++line)
      for (std::size_t color = 0; color < COLORS_PER_LINE; ++color)
        std::printf("%zu %zu %zu %06X\n", entry, line, color,
                    ScreenRgb(TestLevels(entry, line, color)));
  return 0;
}
