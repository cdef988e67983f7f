// Opens the editor on a small synthetic image with the real label files, picks a color and
// saves a picture of the window: the README's screenshot. Not a test and not installed.

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "model/color_codec.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/swatch.h"

namespace {

std::uint8_t Level(int value)
{
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 7 ? 7 : value);
}

// Four lines of gradients: blues, reds to yellow, greens, grays.
PaletteColor ShotColor(int line, int c)
{
  switch (line) {
  case 1:
    return {Level(c - 8), Level(c - 8), Level(c)};
  case 2:
    return {Level(c), Level(c - 8), Level(c - 12)};
  case 3:
    return {Level(c - 9), Level(c), Level(c - 11)};
  default:
    return {Level(c / 2), Level(c / 2), Level(c / 2)};
  }
}

} // namespace

int main(int argc, char* argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  TempDir dir;
  RomImage image(0x4000);
  image.SetHeader(titles::SONIC1, "GM 00001009");
  for (std::uint32_t k = 0; k < 20; ++k) {
    const std::uint32_t address = 0x3000 + 0x80 * k;
    image.PutTableRow(0x2168 + 8 * k, address, k == 0 ? 31 : 15);
    for (int line = 1; line <= (k == 0 ? 4 : 2); ++line)
      for (int c = 0; c < 16; ++c)
        image.PutColor(address + 32 * static_cast<std::uint32_t>(line - 1) +
                           2 * static_cast<std::uint32_t>(c),
                       EncodeColorWord(ShotColor(line + static_cast<int>(k) % 3, c)));
  }
  image.UpdateChecksum();
  const std::filesystem::path rom = dir / "SONIC.BIN";
  image.WriteTo(rom);

  PaletteStore store;
  Main window(store, QVP_LABEL_DIR);
  window.SetRomChooser([&] { return std::optional<std::string>(rom.string()); });
  window.show();
  if (!QTest::qWaitForWindowExposed(&window))
    return 1;
  window.SMLoad_Click();
  window.PAL1_MouseDown(11, 2); // pick a color into the picker
  QTest::qWait(200);
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
