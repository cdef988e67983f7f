// ShowPalette followed by the paint it causes, on a loaded editor window (QtTest benchmark).

#include <filesystem>
#include <memory>

#include <QComboBox>
#include <QTest>

#include "model/color_codec.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/swatch.h"

class ShowPaletteBench final : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    RomImage image(0x4000);
    image.SetHeader(titles::SONIC1, "GM 00001009");
    for (std::uint32_t k = 0; k < 20; ++k) {
      const std::uint32_t address = 0x3000 + 0x80 * k;
      image.PutTableRow(0x2168 + 8 * k, address, 31);
      for (std::uint32_t i = 0; i < 64; ++i)
        image.PutColor(address + 2 * i, EncodeColorWord({static_cast<std::uint8_t>(i % 8),
                                                         static_cast<std::uint8_t>(k % 8),
                                                         static_cast<std::uint8_t>(i / 8)}));
    }
    image.WriteTo(m_dir / "bench.bin");
    m_window = std::make_unique<Main>(m_store, m_dir.Path());
    m_window->SetRomChooser(
        [this] { return std::optional<std::string>((m_dir / "bench.bin").string()); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->SMLoad_Click();
    QCOMPARE(m_window->PaletteCombo().count(), 20);
  }

  void showPaletteAndPaint()
  {
    const Swatch& last = m_window->SwatchAt(4, 15);
    const int paints_before = last.PaintCount();
    int runs = 0;
    QBENCHMARK
    {
      m_window->ShowPalette();
      QCoreApplication::processEvents(); // the one gathered repaint
      ++runs;
    }
    QCOMPARE(last.PaintCount() - paints_before, runs); // one paint of each swatch per call
  }

  void cleanupTestCase() { m_window.reset(); }

private:
  TempDir m_dir;
  PaletteStore m_store;
  std::unique_ptr<Main> m_window;
};

QTEST_MAIN(ShowPaletteBench)
#include "show_palette_bench.moc"
