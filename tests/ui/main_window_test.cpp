#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "model/color_codec.h"
#include "tests/support/recording_list.h"
#include "tests/ui/editor_fixture.h"
#include "ui/app_icon.h"
#include "ui/color_panel.h"
#include "ui/picker_scroll_bar.h"
#include "ui/qt_text.h"
#include "ui/swatch.h"
#include "ui/swatch_description.h"
#include "ui/toolkit_contract.h"

namespace {

// The levels that entry `entry` shows on swatch (line, color), through its shared slot.
ScreenColor Shown(const PaletteStore& store, std::size_t entry, int line, int color)
{
  const PaletteColor* cell = SlotCell(store, store.Entries[entry].Slot, static_cast<size_t>(line),
                                      static_cast<size_t>(color));
  return ToScreenColor(*cell, store.Levels);
}

} // namespace

TEST(MainWindow, StartsEmptyWithEveryControlAtItsStartValue)
{
  Editor editor;
  Main& window = *editor.window;
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(window.LineCaption(row).text(), "None");
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(window.SwatchAt(row, i).Color(), MARKER_COLOR);
  }
  EXPECT_EQ(window.PaletteCombo().count(), 0);
  EXPECT_EQ(window.PaletteCombo().currentIndex(), -1);
  for (const PickerChannel& channel : window.Picker().channels) {
    EXPECT_EQ(channel.bar->value(), 0);
    EXPECT_EQ(channel.box->text(), "0");
  }
  EXPECT_EQ(window.Sample().Color(), 0x00000000u);
  EXPECT_EQ(window.windowTitle(), "Quorvex-Pal: The Sonic Palette Editor");
  EXPECT_EQ(editor.store.Levels[7], 224); // Form_Load filled the tables
  EXPECT_EQ(editor.store.Games[1].LabelFile, "S1.DAT");

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.Client().size(), QSize(529, 345));
  EXPECT_EQ(window.Client().mapTo(&window, QPoint(0, 0)).y(), window.menuBar()->height());
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  const QList<QSize> sizes = window.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
}

TEST(MainWindow, ControlsSitAtTheirPlacesUnderTheirNames)
{
  struct Place
  {
    const char* name;
    QRect rect;
  };
  const Place places[] = {
      {"S3KRL", {24, 8, 33, 17}},   {"S3KR", {56, 8, 313, 17}},    {"S3KRT", {376, 8, 65, 19}},
      {"S3KGL", {16, 32, 41, 17}},  {"S3KG", {56, 32, 313, 17}},   {"S3KGT", {376, 32, 65, 19}},
      {"S3KBL", {24, 56, 33, 17}},  {"S3KB", {56, 56, 313, 17}},   {"S3KBT", {376, 56, 65, 19}},
      {"Sample", {448, 8, 65, 65}}, {"PALLIST", {8, 88, 513, 21}}, {"PAL1L", {8, 120, 513, 17}},
      {"PAL2L", {8, 176, 513, 17}}, {"PAL3L", {8, 232, 513, 17}},  {"PAL4L", {8, 288, 513, 17}},
  };
  Editor editor;
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const auto* widget = editor.window->findChild<QWidget*>(place.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), place.rect);
  }
  const int tops[] = {136, 192, 248, 304};
  for (int row = 1; row <= 4; ++row) {
    const QList<Swatch*> swatches = editor.window->findChildren<Swatch*>(QString("PAL%1").arg(row));
    ASSERT_EQ(swatches.size(), 16);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(editor.window->SwatchAt(row, i).geometry(),
                QRect(8 + 32 * i, tops[row - 1], 32, 32));
  }
  for (const char* name : {"MFile", "MEdit", "MHelp", "SMLoad", "SMSave", "SMExit", "SMCopy",
                           "SMPaste", "SMUse", "SMAbout"})
    EXPECT_NE(editor.window->findChild<QObject*>(name), nullptr) << name;
}

TEST(MainWindow, LoadShowsEntryOneWithItsCaptionsAndMarksMissingLines)
{
  Editor editor;
  editor.Load(editor.rom);
  const Main& window = *editor.window;
  ASSERT_EQ(window.PaletteCombo().count(), 20);
  EXPECT_EQ(window.PaletteCombo().currentIndex(), 0);
  EXPECT_EQ(window.PaletteCombo().itemText(0), "1: Palette 1");
  EXPECT_EQ(editor.store.SelectedEntry, 1);

  struct Case
  {
    int position; // list item chosen
    int lines;    // the entry's line count
  };
  for (const Case c : {Case{0, 4}, Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
    SCOPED_TRACE(c.position);
    editor.window->PaletteCombo().setCurrentIndex(c.position); // as a user's choice
    const auto entry = static_cast<std::size_t>(c.position + 1);
    EXPECT_EQ(editor.store.SelectedEntry, entry);
    for (int row = 1; row <= 4; ++row) {
      EXPECT_EQ(window.LineCaption(row).text(),
                QString("Line %1 of %2").arg(row).arg(entry)); // set whatever the line count
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(window.SwatchAt(row, i).Color(),
                  row <= c.lines ? Shown(editor.store, entry, row, i) : MARKER_COLOR);
    }
  }
  EXPECT_EQ(window.SwatchAt(1, 3).Color(), ToScreenColor(TestLevels(4, 1, 3), editor.store.Levels));
}

TEST(MainWindow, KeyboardChoiceInTheListShowsTheNextEntry)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  editor.window->PaletteCombo().setFocus();
  QTest::keyClick(&editor.window->PaletteCombo(), Qt::Key_Down);
  EXPECT_EQ(editor.store.SelectedEntry, 2);
  EXPECT_EQ(editor.window->LineCaption(1).text(), "Line 1 of 2");
}

TEST(MainWindow, EntriesSharingASlotShowOneAnothersEdits)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->PaletteCombo().setCurrentIndex(2); // entry 3, sharing with entry 5
  SetScrollValue(*editor.window->Picker().channels[0].bar, 6);
  editor.window->PAL2_MouseDown(7, 1);
  editor.window->PaletteCombo().setCurrentIndex(4); // entry 5
  EXPECT_EQ(FromScreenColor(static_cast<std::int32_t>(editor.window->SwatchAt(2, 7).Color())).Red,
            6);
}

TEST(MainWindow, ShowPaletteGathersTheRepaintsOfAllSwatches)
{
  Editor editor;
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  editor.Load(editor.rom);
  QCoreApplication::processEvents();
  const int before = editor.window->SwatchAt(4, 15).PaintCount();
  editor.window->ShowPalette();
  EXPECT_EQ(editor.window->SwatchAt(4, 15).PaintCount(), before); // nothing painted yet
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.window->SwatchAt(4, 15).PaintCount(), before + 1); // then once
}

TEST(MainWindow, GrabbedSwatchPixelsAreTheStoresColors)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  const QImage grab = editor.window->grab().toImage();
  for (int row = 1; row <= 4; ++row)
    for (int i = 0; i < 16; ++i) {
      const PaletteColor* cell = SelectedCell(editor.store, row, i);
      EXPECT_EQ(PixelInWindow(editor.window->SwatchAt(row, i), grab),
                ToQColor(ToScreenColor(*cell, editor.store.Levels)))
          << "line " << row << " color " << i;
    }
  EXPECT_EQ(PixelInWindow(editor.window->Sample(), grab), QColor(0, 0, 0));
}

TEST(MainWindow, SwatchTooltipsDescribeTheColorWordInTheImage)
{
  PaletteStore store;
  InitTables(store);
  EXPECT_EQ(SwatchDescription(store, 1, 0), "Line 1, color 0 \u2014 no palette loaded");
  store.GameType = 1;
  store.SelectedEntry = 1;
  store.Entries[1].Address = 0x2A1C;
  store.Entries[1].LineCount = 2;
  store.Entries[1].Slot = 1;
  store.Slots[1][2][5] = {3, 1, 7};
  EXPECT_EQ(SwatchDescription(store, 2, 5),
            "Line 2, color 5 \u2014 R3 G1 B7 \u2014 offset 0x2A46 \u2014 0E26");
  EXPECT_EQ(SwatchDescription(store, 3, 0), "Line 3, color 0 \u2014 not in this palette");
}

TEST(PaletteListOnComboBox, RaisesTheSelectionOnlyOnSelectAndExactlyOnce)
{
  QComboBox combo;
  std::vector<int> raised;
  ComboPaletteList list(combo, [&](int position) { raised.push_back(position); });
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&](int position) {
    raised.push_back(100 + position); // a user's choice would arrive here
  });
  list.Clear();
  list.AddItem("1: first");
  list.AddItem("2: second");
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_TRUE(raised.empty());
  EXPECT_TRUE(list.SelectItem(0));
  EXPECT_EQ(raised, std::vector<int>{0});
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_FALSE(list.SelectItem(2));
  list.Clear();
  EXPECT_FALSE(list.SelectItem(0));
  EXPECT_EQ(raised, std::vector<int>{0});
}

TEST(TextsForQt, LineBreaksBecomeOneNewlineEach)
{
  struct Case
  {
    std::string_view text;
    const char* shown;
  };
  const Case cases[] = {
      {"a\n\rb", "a\nb"},           {"a\n\r\n\rb", "a\n\nb"}, {"a\rb\rc", "a\nb\nc"},
      {"end\n\r", "end\n"},         {"a\r\nb", "a\nb"},       {"plain", "plain"},
      {"caf\xc3\xa9", "caf\u00e9"}, {"caf\xe9", "caf\u00e9"}, // UTF-8, else Latin-1
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToQtLineBreaks(c.text), QString::fromUtf8(c.shown)) << c.text;
}

TEST(AppIcon, HasTwoSizesOfSixteenColors)
{
  for (int size : {16, 32}) {
    const QImage image = AppIconImage(size);
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(image.colorCount(), 16);
  }
}
