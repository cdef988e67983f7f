#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "model/color_codec.h"
#include "tests/ui/editor_fixture.h"

namespace {

QAction& ActionOf(const Main& window, const char* name)
{
  auto* action = window.findChild<QAction*>(name);
  EXPECT_NE(action, nullptr) << name;
  return *action;
}

// The picker's three levels.
PaletteColor PickerLevels(const Main& window)
{
  const auto level = [&](std::size_t k) {
    return static_cast<std::uint8_t>(window.Picker().channels[k].bar->value());
  };
  return {level(0), level(1), level(2)};
}

void SetPicker(Main& window, PaletteColor levels)
{
  window.PickColor(
      static_cast<std::int32_t>(32 * levels.Red | 32 * levels.Green << 8 | 32 * levels.Blue << 16));
}

ScreenColor Shown(const PaletteStore& store, PaletteColor levels)
{
  return ToScreenColor(levels, store.Levels);
}

// The menu's items as "caption" or "-" for a separator, each with its shortcuts.
QStringList MenuItems(const Main& window, const char* menu)
{
  QStringList items;
  for (const QAction* action : window.findChild<QMenu*>(menu)->actions()) {
    if (action->isSeparator()) {
      items << "-";
      continue;
    }
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
      keys << key.toString(QKeySequence::PortableText);
    items << action->text() + (keys.isEmpty() ? QString() : " " + keys.join(" "));
  }
  return items;
}

} // namespace

TEST(Undo, EditAndViewMenusGainTheirItemsAfterTheOldOnes)
{
  Editor editor;
  EXPECT_EQ(MenuItems(*editor.window, "MEdit"),
            QStringList({"&Copy Ctrl+C", "&Paste Ctrl+V", "-", "&Undo Ctrl+Z",
                         "&Redo Ctrl+Shift+Z Ctrl+Y"}));
  EXPECT_EQ(
      MenuItems(*editor.window, "MView"),
      QStringList({"&Level preview F5", "-", "&Play-test in emulator F9", "Set &emulator..."}));
  EXPECT_FALSE(ActionOf(*editor.window, "SMUndo").isEnabled());
  EXPECT_FALSE(ActionOf(*editor.window, "SMRedo").isEnabled());
}

// Each store is a step; the items name it, the swatches follow each undo and redo, and the
// picker gets the color the step stored.
TEST(Undo, StoresAreUndoneAndRedoneOneByOne)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  QAction& undo = ActionOf(window, "SMUndo");
  QAction& redo = ActionOf(window, "SMRedo");

  SetPicker(window, {7, 0, 7});
  QTest::mouseClick(&window.SwatchAt(2, 5), Qt::LeftButton);
  SetPicker(window, {0, 7, 0});
  QTest::mouseClick(&window.SwatchAt(3, 1), Qt::LeftButton);
  EXPECT_EQ(window.History().UndoCount(), 2u);
  EXPECT_TRUE(undo.isEnabled());
  EXPECT_EQ(undo.text(), "&Undo store into Palette 1 line 3 color 1");
  EXPECT_FALSE(redo.isEnabled());
  EXPECT_EQ(redo.text(), "&Redo");

  SetPicker(window, {1, 1, 1});
  undo.trigger();
  EXPECT_EQ(window.SwatchAt(3, 1).Color(), Shown(editor.store, TestLevels(1, 3, 1)));
  EXPECT_EQ(window.SwatchAt(2, 5).Color(), Shown(editor.store, {7, 0, 7}));
  EXPECT_EQ(PickerLevels(window), (PaletteColor{0, 7, 0}));
  EXPECT_EQ(undo.text(), "&Undo store into Palette 1 line 2 color 5");
  EXPECT_EQ(redo.text(), "&Redo store into Palette 1 line 3 color 1");
  EXPECT_TRUE(redo.isEnabled());

  undo.trigger();
  EXPECT_EQ(window.SwatchAt(2, 5).Color(), Shown(editor.store, TestLevels(1, 2, 5)));
  EXPECT_EQ(editor.store.Slots, editor.store.Baseline); // the colors as loaded
  EXPECT_FALSE(undo.isEnabled());
  EXPECT_EQ(undo.text(), "&Undo");
  EXPECT_EQ(PickerLevels(window), (PaletteColor{7, 0, 7}));

  redo.trigger();
  redo.trigger();
  EXPECT_EQ(window.SwatchAt(2, 5).Color(), Shown(editor.store, {7, 0, 7}));
  EXPECT_EQ(window.SwatchAt(3, 1).Color(), Shown(editor.store, {0, 7, 0}));
  EXPECT_FALSE(redo.isEnabled());

  // A new store after an undo: the step undone can no longer be redone.
  undo.trigger();
  QTest::mouseClick(&window.SwatchAt(1, 0), Qt::LeftButton);
  EXPECT_FALSE(redo.isEnabled());
  EXPECT_EQ(window.History().UndoCount(), 2u);
}

TEST(Undo, APasteOfFourLinesIsOneStep)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  const SlotColors before = editor.store.Slots[editor.store.Entries[4].Slot];
  window.PaletteCombo().setCurrentIndex(3); // entry 4
  QGuiApplication::clipboard()->setText("QVTP_" + QString(192, '7'));
  window.SMPaste_Click();
  ASSERT_EQ(window.SwatchAt(3, 9).Color(), Shown(editor.store, {7, 7, 7}));
  EXPECT_EQ(ActionOf(window, "SMUndo").text(), "&Undo paste into Palette 4");

  ActionOf(window, "SMUndo").trigger();
  EXPECT_EQ(editor.store.Slots[editor.store.Entries[4].Slot], before);
  for (std::size_t row = 1; row <= 3; ++row)
    EXPECT_EQ(window.SwatchAt(static_cast<int>(row), 9).Color(),
              Shown(editor.store, TestLevels(4, row, 9)));
  EXPECT_FALSE(ActionOf(window, "SMUndo").isEnabled());

  // A text that is no palette pastes nothing and makes no step.
  QGuiApplication::clipboard()->setText("hello");
  window.SMPaste_Click();
  EXPECT_EQ(ActionOf(window, "SMRedo").text(), "&Redo paste into Palette 4");
  EXPECT_EQ(window.History().UndoCount(), 0u);
}

// Entries 3 and 5 share their colors: a store through 5 is one step that entry 3 shows too,
// and undoing it while entry 3 is shown stays there. Shown another entry, undo goes back to
// the step's own entry in the list.
TEST(Undo, StepsThroughEntriesThatShareColorsUndoAsOneStore)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  SetPicker(window, {7, 7, 0});
  window.PaletteCombo().setCurrentIndex(4); // entry 5
  const ScreenColor loaded = window.SwatchAt(2, 7).Color();
  ASSERT_NE(loaded, Shown(editor.store, {7, 7, 0}));
  QTest::mouseClick(&window.SwatchAt(2, 7), Qt::LeftButton);
  window.PaletteCombo().setCurrentIndex(2); // entry 3, the same slot
  EXPECT_EQ(window.SwatchAt(2, 7).Color(), Shown(editor.store, {7, 7, 0}));
  EXPECT_EQ(window.History().UndoCount(), 1u);

  ActionOf(window, "SMUndo").trigger();
  EXPECT_EQ(editor.store.SelectedEntry, 3);
  EXPECT_EQ(window.PaletteCombo().currentIndex(), 2);
  EXPECT_EQ(window.SwatchAt(2, 7).Color(), loaded);
  window.PaletteCombo().setCurrentIndex(4);
  EXPECT_EQ(window.SwatchAt(2, 7).Color(), loaded);

  window.PaletteCombo().setCurrentIndex(0); // entry 1, colors of its own
  ActionOf(window, "SMRedo").trigger();
  EXPECT_EQ(editor.store.SelectedEntry, 5);
  EXPECT_EQ(window.PaletteCombo().currentIndex(), 4);
  EXPECT_EQ(window.LineCaption(2).text(), "Line 2 of 5");
  EXPECT_EQ(window.SwatchAt(2, 7).Color(), Shown(editor.store, {7, 7, 0}));
}

// Saving keeps the history: the undo makes the image differ again and the next save writes
// the old color back, checksum and all.
TEST(Undo, AnUndoAfterASaveIsWrittenBackByTheNextSave)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  SetPicker(window, {7, 0, 0});
  QTest::mouseClick(&window.SwatchAt(1, 4), Qt::LeftButton);
  window.SMSave_Click();
  ASSERT_NE(ReadFileBytes(editor.rom), editor.before);
  ASSERT_TRUE(ActionOf(window, "SMUndo").isEnabled());
  ActionOf(window, "SMUndo").trigger();
  window.SMSave_Click();
  EXPECT_EQ(ReadFileBytes(editor.rom), editor.before);
  ActionOf(window, "SMRedo").trigger();
  window.SMSave_Click();
  EXPECT_NE(ReadFileBytes(editor.rom), editor.before);
  EXPECT_TRUE(editor.messages.empty());
}

TEST(Undo, LoadingAnImageClearsTheHistoryAFailedLoadKeepsIt)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  SetPicker(window, {7, 0, 0});
  QTest::mouseClick(&window.SwatchAt(1, 4), Qt::LeftButton);
  editor.Load(editor.dir / "missing.bin");
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_TRUE(ActionOf(window, "SMUndo").isEnabled());
  editor.Load(editor.rom);
  EXPECT_FALSE(ActionOf(window, "SMUndo").isEnabled());
  EXPECT_FALSE(ActionOf(window, "SMRedo").isEnabled());
  EXPECT_EQ(window.History().UndoCount(), 0u);
}

TEST(Undo, KeysUndoAndRedoWhereverTheFocusIs)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  SetPicker(window, {0, 0, 7});
  const ScreenColor loaded = window.SwatchAt(4, 2).Color();
  const ScreenColor stored = Shown(editor.store, {0, 0, 7});
  QTest::mouseClick(&window.SwatchAt(4, 2), Qt::LeftButton);
  ASSERT_EQ(window.SwatchAt(4, 2).Color(), stored);

  struct Key
  {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    ScreenColor after;
  };
  // Undo, redo, undo, redo: the keys go the same way from a swatch and from a level box.
  const Key keys[] = {{Qt::Key_Z, Qt::ControlModifier, loaded},
                      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, stored},
                      {Qt::Key_Z, Qt::ControlModifier, loaded},
                      {Qt::Key_Y, Qt::ControlModifier, stored}};
  for (const Key& k : keys) {
    QTest::keyClick(&window.SwatchAt(4, 2), k.key, k.modifiers);
    EXPECT_EQ(window.SwatchAt(4, 2).Color(), k.after);
  }

  // A level box has no undo of its own: every change of its text clears it.
  QLineEdit& red = *window.Picker().channels[0].box;
  red.setFocus();
  red.selectAll();
  QTest::keyClicks(&red, "5");
  ASSERT_EQ(red.text(), "5");
  for (const Key& k : keys) {
    QTest::keyClick(&red, k.key, k.modifiers);
    EXPECT_EQ(window.SwatchAt(4, 2).Color(), k.after);
  }
  QTest::keyClick(&red, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(window.SwatchAt(4, 2).Color(), stored); // nothing more to redo
  // The picker took the stored color with each undo and redo, the box its digit.
  EXPECT_EQ(red.text(), "0");
}
