// Opens the editor on a small synthetic image with the real label files, picks a color and
// saves a picture of the window: the README's screenshot. With a second file name, also opens
// the level preview on a synthetic level and saves the two windows side by side, the pointer
// on a pixel of the level and its swatch marked. Not a test and not installed.
//
// usage: qvp-screenshot OUTPUT.png [PREVIEW.png]

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "model/color_codec.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/rom_image.h"
#include "tests/support/sonic1_images.h"
#include "tests/support/temp_dir.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"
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

// The editor and the preview on the scenic level's Labyrinth act 1 (sky, hills, sea, ground,
// platforms, the water line), side by side in one picture.
bool SavePreviewShot(const char* path)
{
  TempDir dir;
  const std::filesystem::path rom = dir / "LEVEL.BIN";
  const std::vector<std::uint8_t> bytes = ScenicSonic1Image();
  std::FILE* file = std::fopen(rom.string().c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  PaletteStore store;
  Main window(store, QVP_LABEL_DIR);
  window.SetRomChooser([&] { return std::optional<std::string>(rom.string()); });
  window.show();
  if (!QTest::qWaitForWindowExposed(&window))
    return false;
  window.SMLoad_Click();
  window.PaletteCombo().setCurrentIndex(5); // Labyrinth Zone
  window.PAL2_MouseDown(3, 2);
  window.SMPreview_Click();
  LevelPreview* preview = window.Preview();
  if (preview == nullptr || !QTest::qWaitForWindowExposed(preview))
    return false;
  // The pointer on a pixel of the ground painted by line 2 of the palette (screen line 3),
  // above the water line: its swatch is marked.
  LevelView& view = preview->View();
  const QPoint corner = view.TopLeftPixel();
  for (int y = corner.y() + 160; y > corner.y(); --y) {
    const std::optional<std::uint8_t> value = view.ValueAt(QPoint(corner.x() + 60, y));
    if (value && *value >= 32 && *value < 48 && *value % 16 != 0) {
      const QPoint at = view.ViewportPointOf(QPoint(corner.x() + 60, y));
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view.viewport()->mapToGlobal(at)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(view.viewport(), &move);
      break;
    }
  }
  QTest::qWait(200);

  // Both in device pixels, one to one.
  QImage editor_shot = window.grab().toImage();
  QImage preview_shot = preview->grab().toImage();
  const qreal ratio = editor_shot.devicePixelRatio();
  editor_shot.setDevicePixelRatio(1);
  preview_shot.setDevicePixelRatio(1);
  const int gap = static_cast<int>(16 * ratio);
  QImage both(editor_shot.width() + gap + preview_shot.width(),
              std::max(editor_shot.height(), preview_shot.height()), QImage::Format_RGB32);
  both.fill(QColor(0x40, 0x40, 0x48));
  QPainter painter(&both);
  painter.drawImage(0, 0, editor_shot);
  painter.drawImage(editor_shot.width() + gap, 0, preview_shot);
  painter.end();
  return both.save(QString::fromLocal8Bit(path));
}

} // namespace

int main(int argc, char* argv[])
{
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [PREVIEW.png]\n", argv[0]);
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
  if (argc == 3 && !SavePreviewShot(argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
