#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "model/color_codec.h"
#include "tests/ui/editor_fixture.h"

namespace {

SlotColors SlotOfEntry(const PaletteStore& store, std::size_t entry)
{
  return store.Slots[store.Entries[entry].Slot];
}

} // namespace

TEST(PaletteClipboard, CopyWithNothingLoadedGivesTheMarkerAndZeros)
{
  Editor editor;
  editor.window->SMCopy_Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "QVTP_" + std::string(192, '0'));
}

TEST(PaletteClipboard, CopyThenPasteCarriesAllFourLinesToAnotherEntry)
{
  Editor editor;
  editor.Load(editor.rom);
  editor.window->PaletteCombo().setCurrentIndex(0); // entry 1: four lines
  editor.window->SMCopy_Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 197);
  editor.window->PaletteCombo().setCurrentIndex(1); // entry 2: one line
  editor.window->SMPaste_Click();
  for (std::size_t line = 1; line <= 4; ++line)
    EXPECT_EQ(SlotOfEntry(editor.store, 2)[line], SlotOfEntry(editor.store, 1)[line]) << line;
  EXPECT_EQ(editor.window->SwatchAt(1, 6).Color(),
            ToScreenColor(TestLevels(1, 1, 6), editor.store.Levels)); // shown at once
  EXPECT_EQ(editor.window->SwatchAt(2, 6).Color(), MARKER_COLOR);
}

TEST(PaletteClipboard, PastedTextsAsTheyAreRead)
{
  struct Case
  {
    const char* name;
    std::string text;
    bool changes;
    PaletteColor first; // line 1, color 0 after the paste
    PaletteColor last;  // line 4, color 15
  };
  const std::string digits_89 = "QVTP_894" + std::string(186, '1') + "981";
  const Case cases[] = {
      {"lower-case marker", "qvtp_" + std::string(192, '5'), false, {}, {}},
      {"marker alone", "QVTP_", true, {0, 0, 0}, {0, 0, 0}},
      {"8 and 9", digits_89, true, {7, 7, 4}, {7, 7, 1}},
      {"longer text",
       "QVTP_123" + std::string(186, '2') + "456" + "777",
       true,
       {1, 2, 3},
       {4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    editor.Load(editor.rom);
    editor.window->PaletteCombo().setCurrentIndex(2); // entry 3, sharing its slot with entry 5
    const SlotColors before = SlotOfEntry(editor.store, 3);
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.text));
    editor.window->SMPaste_Click();
    if (!c.changes) {
      EXPECT_EQ(SlotOfEntry(editor.store, 3), before);
      continue;
    }
    EXPECT_EQ(SlotOfEntry(editor.store, 3)[1][0], c.first);
    EXPECT_EQ(SlotOfEntry(editor.store, 3)[4][15], c.last);
    editor.window->PaletteCombo().setCurrentIndex(4); // entry 5 shows the paste too
    EXPECT_EQ(FromScreenColor(static_cast<std::int32_t>(editor.window->SwatchAt(1, 0).Color())),
              c.first);
    EXPECT_TRUE(editor.messages.empty());
  }
}
