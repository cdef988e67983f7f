// The editor without a mouse: the swatches from the keyboard, their focus mark, the texts a
// screen reader gets, and the menu commands' shortcuts.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "model/color_codec.h"
#include "tests/ui/editor_fixture.h"
#include "ui/color_panel.h"
#include "ui/swatch_description.h"

namespace {

struct Shown
{
  Editor editor;
  Main& window = *editor.window;

  Shown()
  {
    editor.Load(editor.rom);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

} // namespace

TEST(Keyboard, KeysOnASwatchDoWhatTheMouseButtonsDo)
{
  struct Case
  {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool stores; // a left click; otherwise a right click, which picks
  };
  for (const Case c :
       {Case{Qt::Key_Space, Qt::NoModifier, true}, Case{Qt::Key_Return, Qt::NoModifier, true},
        Case{Qt::Key_Enter, Qt::KeypadModifier, true},
        Case{Qt::Key_Space, Qt::ShiftModifier, false}, Case{Qt::Key_Menu, Qt::NoModifier, false}}) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    Shown shown;
    Swatch& swatch = shown.window.SwatchAt(2, 4);
    const ScreenColor before = swatch.Color();
    swatch.setFocus();
    QTest::keyClick(&swatch, c.key, c.modifiers);
    const PaletteColor picker = {
        static_cast<std::uint8_t>(shown.window.Picker().channels[0].bar->value()),
        static_cast<std::uint8_t>(shown.window.Picker().channels[1].bar->value()),
        static_cast<std::uint8_t>(shown.window.Picker().channels[2].bar->value())};
    if (c.stores) {
      EXPECT_EQ(swatch.Color(), 0x00000000u); // the picker's black, stored
      EXPECT_EQ(*SelectedCell(shown.editor.store, 2, 4), (PaletteColor{0, 0, 0}));
    } else {
      EXPECT_EQ(swatch.Color(), before);
      EXPECT_EQ(picker, FromScreenColor(static_cast<std::int32_t>(before)));
    }
  }
}

TEST(Keyboard, ArrowsMoveBetweenSwatchesAndRowsAndStopAtTheEdges)
{
  Shown shown;
  Main& window = shown.window;
  window.SwatchAt(1, 0).setFocus();
  struct Step
  {
    Qt::Key key;
    int row;
    int index;
  };
  for (const Step step :
       {Step{Qt::Key_Left, 1, 0}, Step{Qt::Key_Up, 1, 0}, Step{Qt::Key_Right, 1, 1},
        Step{Qt::Key_Down, 2, 1}, Step{Qt::Key_Down, 3, 1}, Step{Qt::Key_Down, 4, 1},
        Step{Qt::Key_Down, 4, 1}, Step{Qt::Key_Left, 4, 0}}) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(QApplication::focusWidget(), &window.SwatchAt(step.row, step.index))
        << step.row << "/" << step.index;
  }
  // Tab comes to the grid once, at the swatch that had the focus last.
  window.PaletteCombo().setFocus();
  QTest::keyClick(&window.PaletteCombo(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &window.SwatchAt(4, 0));
}

TEST(Keyboard, TheFocusMarkLeavesTheSwatchsColorAsItIs)
{
  Shown shown;
  Swatch& swatch = shown.window.SwatchAt(1, 5);
  const ScreenColor color = swatch.Color();
  swatch.setFocus();
  QCoreApplication::processEvents();
  const QImage grab = shown.window.grab().toImage();
  EXPECT_EQ(swatch.Color(), color);
  EXPECT_EQ(PixelInWindow(swatch, grab), ToQColor(color));
  // The mark lies inside the border: the second pixel in from the left edge.
  const QPoint edge = swatch.mapTo(&shown.window, QPoint(2, swatch.height() / 2));
  const QColor mark = grab.pixelColor(edge);
  EXPECT_NE(mark, ToQColor(color));
  EXPECT_TRUE(mark == QColor(Qt::black) || mark == QColor(Qt::white));
}

TEST(Keyboard, ScreenReadersGetTheBoxesNamesAndTheSwatchesDescriptions)
{
  Editor editor;
  const PickerControls& picker = editor.window->Picker();
  EXPECT_EQ(picker.channels[0].box->accessibleName(), "Red level");
  EXPECT_EQ(picker.channels[1].box->accessibleName(), "Green level");
  EXPECT_EQ(picker.channels[2].box->accessibleName(), "Blue level");

  Swatch& swatch = editor.window->SwatchAt(2, 5);
  EXPECT_EQ(swatch.accessibleDescription().toStdString(), SwatchDescription(editor.store, 2, 5));
  editor.Load(editor.rom);
  EXPECT_EQ(swatch.accessibleDescription().toStdString(), SwatchDescription(editor.store, 2, 5));
  editor.window->PAL2_MouseDown(5, 1); // a stored color changes the description with it
  EXPECT_NE(swatch.accessibleDescription().toStdString().find("R0 G0 B0"), std::string::npos);
  editor.window->PaletteCombo().setCurrentIndex(1); // one line only
  EXPECT_EQ(swatch.accessibleDescription().toStdString(), SwatchDescription(editor.store, 2, 5));
}

TEST(Keyboard, MenuCommandsHaveTheirShortcutsAndKeepTheirCaptions)
{
  Editor editor;
  struct Case
  {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  for (const Case c : {Case{"SMLoad", "&Load ROM...", "Ctrl+O"},
                       Case{"SMSave", "&Save changes", "Ctrl+S"}, Case{"SMExit", "&Exit", "Ctrl+Q"},
                       Case{"SMCopy", "&Copy", "Ctrl+C"}, Case{"SMPaste", "&Paste", "Ctrl+V"},
                       Case{"SMUse", "&How to use ?", ""}, Case{"SMAbout", "&About...", ""}}) {
    const auto* action = editor.window->findChild<QAction*>(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), c.caption);
    EXPECT_EQ(action->shortcut(), QKeySequence(c.shortcut)) << c.name;
  }
}

TEST(Keyboard, CtrlCAndCtrlVBelongToTheTextBoxThatHasTheFocus)
{
  Shown shown;
  QClipboard& clipboard = *QGuiApplication::clipboard();

  // On a swatch: the palette's text.
  shown.window.SwatchAt(1, 0).setFocus();
  QTest::keyClick(&shown.window.SwatchAt(1, 0), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.text().left(5), "QVTP_");

  // In the red box: its own text, and a paste into it.
  QLineEdit& red = *shown.window.Picker().channels[0].box;
  red.setFocus();
  red.selectAll();
  QTest::keyClick(&red, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard.text(), "0");
  clipboard.setText("5");
  red.selectAll();
  const auto slots_before = shown.editor.store.Slots;
  QTest::keyClick(&red, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(red.text(), "5");
  EXPECT_EQ(shown.window.Picker().channels[0].bar->value(), 5);
  EXPECT_EQ(shown.editor.store.Slots, slots_before); // no palette pasted
}
