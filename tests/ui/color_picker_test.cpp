#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "model/color_codec.h"
#include "tests/ui/editor_fixture.h"
#include "ui/color_panel.h"
#include "ui/picker_scroll_bar.h"
#include "ui/swatch.h"

namespace {

const PickerChannel& ChannelOf(const Main& window, Channel channel)
{
  return window.Picker()[channel];
}

} // namespace

TEST(ColorPicker, TextBoxChainsEndWithBoxBarAndSampleInStep)
{
  struct Case
  {
    Channel channel;
    int bar_before;
    const char* typed;
    int bar_after;
    const char* box_after;
    int sample_paints; // assignments of Sample during the chain
  };
  const Case cases[] = {
      {Channel::Red, 0, "05", 5, "5", 1},
      {Channel::Red, 0, "2.5", 2, "2", 1}, // a half goes to the even neighbour
      {Channel::Red, 2, "2.5", 2, "2.5", 0},
      {Channel::Red, 0, "3.5", 4, "4", 1},
      {Channel::Red, 3, "7.5", 3, "7.5", 0}, // 8 is refused
      {Channel::Green, 3, "9", 3, "9", 0},
      {Channel::Blue, 3, "-1", 3, "-1", 0},
      {Channel::Green, 3, "", 0, "0", 1},
      {Channel::Blue, 3, "abc", 0, "0", 1},
      {Channel::Green, 3, ".5", 0, "0", 1},  // "0.5" does not fit a two-character box
      {Channel::Red, 3, "5e9", 3, "500", 0}, // plain digits, cut to the box: still refused
      {Channel::Green, 3, "9e9", 3, "9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Editor editor;
    const PickerChannel& channel = ChannelOf(*editor.window, c.channel);
    ASSERT_TRUE(SetScrollValue(*channel.bar, c.bar_before));
    QSignalSpy sample(&editor.window->Sample(), &ColorPanel::ColorAssigned);
    channel.box->setText(c.typed);
    EXPECT_EQ(channel.bar->value(), c.bar_after);
    EXPECT_EQ(channel.box->text(), c.box_after);
    EXPECT_EQ(sample.count(), c.sample_paints);
    EXPECT_EQ(editor.store.CurrentColor.*channel.level, c.bar_after);
    EXPECT_EQ(editor.window->Sample().Color(),
              ToScreenColor(editor.store.CurrentColor, editor.store.Levels));
  }
}

TEST(ColorPicker, TypingIntoABoxMovesItsBar)
{
  Editor editor;
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  QLineEdit& box = *ChannelOf(*editor.window, Channel::Red).box;
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_End);
  QTest::keyClicks(&box, "5"); // "0" becomes "05", then "5"
  EXPECT_EQ(box.text(), "5");
  EXPECT_EQ(ChannelOf(*editor.window, Channel::Red).bar->value(), 5);
  QTest::keyClicks(&box, "99"); // the box holds 3 characters: "599" is refused by the bar
  EXPECT_EQ(box.text(), "599");
  EXPECT_EQ(ChannelOf(*editor.window, Channel::Red).bar->value(), 5);
}

TEST(ColorPicker, ScrollBarsRefuseOutOfRangeValuesAndTakeArrowKeys)
{
  Editor editor;
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  QScrollBar& bar = *ChannelOf(*editor.window, Channel::Green).bar;
  QSignalSpy changes(&bar, &QScrollBar::valueChanged);
  EXPECT_FALSE(SetScrollValue(bar, 9));
  EXPECT_FALSE(SetScrollValue(bar, -1));
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(changes.count(), 0);

  EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
  bar.setFocus();
  QTest::keyClick(&bar, Qt::Key_Right);
  QTest::keyClick(&bar, Qt::Key_Right);
  QTest::keyClick(&bar, Qt::Key_Left);
  EXPECT_EQ(bar.value(), 1);
  EXPECT_EQ(ChannelOf(*editor.window, Channel::Green).box->text(), "1");
  EXPECT_EQ(editor.store.CurrentColor.Green, 1);
  EXPECT_EQ(bar.pageStep(), 2);
  EXPECT_FALSE(bar.hasTracking()); // only a released thumb changes the value
}

TEST(ColorPicker, LeftClickStoresTheBarsIntoTheSwatchAndItsCell)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  SetScrollValue(*ChannelOf(*editor.window, Channel::Red).bar, 3);
  SetScrollValue(*ChannelOf(*editor.window, Channel::Green).bar, 1);
  SetScrollValue(*ChannelOf(*editor.window, Channel::Blue).bar, 7);
  Swatch& swatch = editor.window->SwatchAt(2, 5);
  QTest::mouseClick(&swatch, Qt::LeftButton);
  EXPECT_EQ(*SelectedCell(editor.store, 2, 5), (PaletteColor{3, 1, 7}));
  EXPECT_EQ(swatch.Color(), 0x00E02060u);
}

TEST(ColorPicker, RightClickOnAMarkerSwatchPicksMagentaAtTheConsolesPrecision)
{
  Editor editor;
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  QSignalSpy sample(&editor.window->Sample(), &ColorPanel::ColorAssigned);
  QTest::mouseClick(&editor.window->SwatchAt(3, 4), Qt::RightButton);
  const char* boxes[] = {"7", "0", "7"};
  const int values[] = {7, 0, 7};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(editor.window->Picker().channels[k].bar->value(), values[k]);
    EXPECT_EQ(editor.window->Picker().channels[k].box->text(), boxes[k]);
  }
  EXPECT_EQ(editor.window->Sample().Color(), 0x00E000E0u);
  EXPECT_EQ(sample.count(), 2); // red and blue changed, green did not
  EXPECT_EQ(editor.window->SwatchAt(3, 4).Color(), MARKER_COLOR);
}

TEST(ColorPicker, RightThenLeftClickCopiesAColorExactly)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  QTest::mouseClick(&editor.window->SwatchAt(1, 3), Qt::RightButton);
  QTest::mouseClick(&editor.window->SwatchAt(4, 9), Qt::LeftButton);
  EXPECT_EQ(*SelectedCell(editor.store, 4, 9), TestLevels(1, 1, 3));
  EXPECT_EQ(editor.window->SwatchAt(4, 9).Color(), editor.window->SwatchAt(1, 3).Color());
}

TEST(ColorPicker, OtherMouseButtonsDoNothing)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  const auto slots_before = editor.store.Slots;
  QSignalSpy sample(&editor.window->Sample(), &ColorPanel::ColorAssigned);
  for (Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton})
    QTest::mouseClick(&editor.window->SwatchAt(1, 0), button);
  editor.window->PAL1_MouseDown(0, 4);
  EXPECT_EQ(editor.store.Slots, slots_before);
  EXPECT_EQ(sample.count(), 0);
  EXPECT_EQ(ChannelOf(*editor.window, Channel::Red).bar->value(), 0);
}

TEST(ColorPicker, EditsBeforeTheFirstLoadGoToSlotZero)
{
  Editor editor;
  editor.window->PAL1_MouseDown(2, 1);
  EXPECT_EQ(editor.window->SwatchAt(1, 2).Color(), 0x00000000u);
  EXPECT_EQ(*SelectedCell(editor.store, 1, 2), PaletteColor{});
  QSignalSpy sample(&editor.window->Sample(), &ColorPanel::ColorAssigned);
  editor.window->PAL1_MouseDown(2, 2); // the picker's own levels: no bar changes
  EXPECT_EQ(sample.count(), 0);
}
