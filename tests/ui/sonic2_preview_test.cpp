// The level preview on a synthetic Sonic 2 image with its screens: the chooser lists what an
// entry paints, a view's note shows above it, and a pixel whose color the game's code sets
// (no palette entry) or that shows a screen's own backdrop is named as such.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include "tests/support/game_images.h"
#include "tests/support/sonic2_images.h"
#include "tests/support/temp_dir.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"
#include "ui/main_window.h"

namespace {

struct Sonic2Editor
{
  Sonic2Editor()
  {
    rom = dir / "sonic2.bin";
    const std::vector<std::uint8_t> bytes = SyntheticSonic2Image(3);
    std::FILE* file = std::fopen(rom.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    PaletteStore tables;
    InitTables(tables);
    for (std::size_t g = 1; g < GAME_ROWS; ++g)
      WriteTextFile(dir / tables.Games[g].LabelFile, LabelFileText(tables.Games[g].EntryCount));
    window = std::make_unique<Main>(store, dir.Path());
    window->SetMessenger([](QMessageBox::Icon, std::string_view title, std::string_view body) {
      ADD_FAILURE() << title << ": " << body;
    });
    window->SetRomChooser([this] { return std::optional<std::string>(rom.string()); });
    window->SMLoad_Click();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  LevelPreview& Open(int entry)
  {
    window->PaletteCombo().setCurrentIndex(entry - 1);
    window->SMPreview_Click();
    LevelPreview* preview = window->Preview();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
    return *preview;
  }

  // The status line's text with the pointer on picture pixel (x, y).
  QString Hover(LevelPreview& preview, int x, int y)
  {
    const QPoint at = preview.View().ViewportPointOf(QPoint(x, y));
    QWidget& port = *preview.View().viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port.mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&port, &move);
    return preview.PixelText();
  }

  TempDir dir;
  std::filesystem::path rom;
  PaletteStore store;
  std::unique_ptr<Main> window;
};

TEST(Sonic2Preview, ScreensNameTheirCodeColorsAndBackdrop)
{
  Sonic2Editor editor;
  LevelPreview& sega = editor.Open(1);
  ASSERT_NE(sega.Act(), nullptr) << sega.Message().toStdString();
  EXPECT_EQ(sega.ActChooser().count(), 2);
  EXPECT_EQ(sega.ActChooser().itemText(0), "SEGA screen");
  EXPECT_TRUE(sega.NoteText().contains("its wipe leaves line 1")) << sega.NoteText().toStdString();
  // An empty corner of the steady SEGA screen: the backdrop, line 1 color 0, which the wipe
  // leaves in a color of the code's.
  const QString corner = editor.Hover(sega, 0, 0);
  EXPECT_TRUE(corner.contains("backdrop, line 1, color 0")) << corner.toStdString();
  const QString at = QString::number(Sonic2CodeDataOf(1).sega_left + 6 + 6 * 16, 16).toUpper();
  EXPECT_TRUE(corner.contains("the game's code, at 0x" + at)) << corner.toStdString();

  LevelPreview& title = editor.Open(2);
  ASSERT_NE(title.Act(), nullptr) << title.Message().toStdString();
  EXPECT_EQ(title.ActChooser().itemText(0), "Title screen");
  const QString pixel = editor.Hover(title, 0, 0);
  EXPECT_TRUE(pixel.contains("line 1, color")) << pixel.toStdString();
  EXPECT_TRUE(pixel.contains("the game's code, at 0x133EC")) << pixel.toStdString();
}

} // namespace
