#include <filesystem>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "model/color_codec.h"
#include "rom/game_identification.h"
#include "tests/support/rom_image.h"
#include "tests/ui/editor_fixture.h"
#include "ui/commands.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/toolkit_contract.h"

namespace {

void Trigger(Main& window, const char* command)
{
  auto* action = window.findChild<QAction*>(command);
  ASSERT_NE(action, nullptr) << command;
  action->trigger();
}

std::string Bytes(const std::filesystem::path& path)
{
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(Commands, LoadPickStoreAndSaveChangeExactlyThatWordAndTheChecksum)
{
  Editor editor;
  editor.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window.get()));
  editor.window->SetRomChooser({}); // the real Open_ROM dialog, answered by a driver
  QString title, filter;
  WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    filter = dialog.nameFilters().join(";");
    EXPECT_EQ(dialog.directory().absolutePath(),
              QString::fromStdU16String(editor.dir.Path().generic_u16string()));
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("sonic.bin");
    static_cast<QDialog&>(dialog).accept(); // runs the file dialog's own checks
  });
  Trigger(*editor.window, "SMLoad");
  EXPECT_EQ(title, "Load Rom...");
  EXPECT_EQ(filter, "Sonic ROM (*.BIN)");
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
  ASSERT_EQ(editor.store.GameType, 1);

  QTest::mouseClick(&editor.window->SwatchAt(1, 2), Qt::RightButton); // entry 1, line 1, color 2
  editor.window->PaletteCombo().setCurrentIndex(3);                   // entry 4
  QTest::mouseClick(&editor.window->SwatchAt(3, 0), Qt::LeftButton);
  Trigger(*editor.window, "SMSave");
  EXPECT_TRUE(editor.messages.empty()); // a successful save is silent

  RomImage expected(0);
  expected.Bytes() = editor.before;
  expected.PutColor(TEST_ROWS[3].address + 32 * 2, EncodeColorWord(TestLevels(1, 1, 2)));
  expected.UpdateChecksum();
  ASSERT_NE(TestLevels(1, 1, 2), TestLevels(4, 3, 0));
  EXPECT_EQ(ReadFileBytes(editor.rom), expected.Bytes());
}

TEST(Commands, DialogOffersThePreviouslyChosenFileAgain)
{
  Editor editor;
  editor.window->SetRomChooser({});
  WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(editor.rom.string()));
    static_cast<QDialog&>(dialog).accept(); // runs the file dialog's own checks
  });
  editor.window->SMLoad_Click();
  QStringList offered;
  WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
    offered = dialog.selectedFiles();
    dialog.reject(); // cancelling changes nothing
  });
  const auto slots_before = editor.store.Slots;
  editor.window->SMLoad_Click();
  // Qt spells paths with forward slashes on every system.
  EXPECT_EQ(offered, QStringList{QString::fromStdU16String(editor.rom.generic_u16string())});
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
  EXPECT_EQ(editor.store.Slots, slots_before);
}

TEST(Commands, GivingUpAtThePromptKeepsTheImageLoadedBefore)
{
  Editor editor;
  editor.Load(editor.unknown); // give up on the very first load
  EXPECT_EQ(editor.prompts, 1);
  EXPECT_EQ(editor.store.RomPath, "");
  EXPECT_EQ(editor.window->PaletteCombo().count(), 0);

  editor.Load(editor.rom);
  editor.window->PAL1_MouseDown(0, 1); // black into entry 1, line 1, color 0
  editor.Load(editor.unknown);         // give up again
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
  EXPECT_EQ(editor.window->PaletteCombo().count(), 20);
  const std::string unknown_before = Bytes(editor.unknown);
  editor.window->SMSave_Click();
  EXPECT_EQ(Bytes(editor.unknown), unknown_before);
  const std::vector<std::uint8_t> saved = ReadFileBytes(editor.rom);
  EXPECT_EQ(saved[TEST_ROWS[0].address], 0);
  EXPECT_EQ(saved[TEST_ROWS[0].address + 1], 0);
}

TEST(Commands, CancelAndBlankNamesChangeNothing)
{
  Editor editor;
  editor.Load(editor.rom);
  for (std::optional<std::string> answer :
       {std::optional<std::string>(), std::optional<std::string>("   "),
        std::optional<std::string>("")}) {
    editor.window->SetRomChooser([answer] { return answer; });
    editor.window->SMLoad_Click();
    EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
    EXPECT_EQ(editor.store.PreviousRomPath, "");
  }
  EXPECT_EQ(editor.window->PaletteCombo().count(), 20);
}

TEST(Commands, TheGamePromptShowsSevenLinesAndItsReplyLoadsTheGame)
{
  Editor editor;
  editor.window->SetGamePrompt(MakeInputDialogPrompt(editor.window.get()));
  editor.window->SetRomChooser([&] { return std::optional<std::string>(editor.unknown.string()); });
  QString label, title, default_answer;
  WhenModalOpens<QInputDialog>([&](QInputDialog& dialog) {
    label = dialog.labelText();
    title = dialog.windowTitle();
    default_answer = dialog.textValue();
    dialog.setTextValue("1");
    dialog.accept();
  });
  editor.window->SMLoad_Click();
  EXPECT_EQ(label.count('\n'), 6);
  EXPECT_FALSE(label.contains('\r'));
  EXPECT_TRUE(label.endsWith("6: Sonic K / 3K"));
  EXPECT_EQ(title, "Unrecognized ROM");
  EXPECT_EQ(default_answer, "1");
  EXPECT_EQ(editor.store.GameType, 1);
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.unknown);
}

TEST(Commands, FailuresToOpenOrSaveAreShownWithTheFileAndTheReason)
{
  Editor editor;
  const std::filesystem::path missing = editor.dir / "missing.bin";
  editor.Load(missing);
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_EQ(editor.messages[0].rfind("Load Rom...|", 0), 0u);
  EXPECT_NE(editor.messages[0].find(missing.string()), std::string::npos);
  EXPECT_EQ(editor.store.RomPath, "");
  EXPECT_EQ(editor.prompts, 0);

  editor.Load(editor.rom);
  std::filesystem::remove(editor.rom);
  editor.window->SMSave_Click();
  ASSERT_EQ(editor.messages.size(), 2u);
  EXPECT_EQ(editor.messages[1].rfind("Save changes|", 0), 0u);
  EXPECT_NE(editor.messages[1].find(editor.rom.string()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(editor.rom)); // saving never creates the image

  // Replaced by another build of the same length: refused, with the file and what changed.
  RomImage(editor.before.size()).Put(0, editor.before).WriteTo(editor.rom);
  editor.Load(editor.rom);
  std::vector<std::uint8_t> rebuilt = editor.before;
  rebuilt[0x18D] ^= 1; // another release's digit in the serial
  RomImage(rebuilt.size()).Put(0, rebuilt).WriteTo(editor.rom);
  editor.window->SMSave_Click();
  ASSERT_EQ(editor.messages.size(), 3u);
  EXPECT_EQ(editor.messages[2].rfind("Save changes|", 0), 0u);
  EXPECT_NE(editor.messages[2].find(editor.rom.string()), std::string::npos);
  EXPECT_NE(editor.messages[2].find("changed since it was loaded"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(editor.rom), rebuilt);
}

TEST(Commands, SaveWithNothingLoadedDoesNothingAndShowsNothing)
{
  Editor editor;
  editor.window->SMSave_Click();
  EXPECT_TRUE(editor.messages.empty());
  EXPECT_EQ(ReadFileBytes(editor.rom), editor.before);
}

TEST(Commands, ExitWithUnsavedEditsLeavesTheImageAlone)
{
  Editor editor;
  editor.window->show();
  editor.Load(editor.rom);
  editor.window->PAL1_MouseDown(0, 1);
  Trigger(*editor.window, "SMExit");
  EXPECT_FALSE(editor.window->isVisible());
  EXPECT_EQ(ReadFileBytes(editor.rom), editor.before);
}

TEST(Commands, HelpMessagesCarryTheirExactTexts)
{
  const std::string how_to =
      "Very easy!\n\r\n\r1) Load a Sonic ROM\n\r2) Select the palette group to edit\n\r"
      "3) Use the 3 scroll bars to create a color (you can also use the text boxes)\n\r"
      "    or right-click on a color from the palette\n\r"
      "4) Left-click on the color you want to replace\n\r"
      "5) Once you made all your changes, save the ROM\n\r"
      "6) And now, PLAY ! ! ! ! ! ! ! ! ! !";
  Editor editor;
  editor.window->SMUse_Click();
  editor.window->SMAbout_Click();
  ASSERT_EQ(editor.messages.size(), 2u);
  EXPECT_EQ(editor.messages[0], "How to use ?|" + how_to);
  const std::string& about = editor.messages[1];
  EXPECT_EQ(about.rfind("About Quorvex-Pal V0.30|Quorvex-Pal: The Sonic Palette Editor\n\r\n\r"
                        "Quorvex-Pal is a part of The Quorvex-Tools Suit\n\r",
                        0),
            0u);
  EXPECT_EQ(about.substr(about.size() - 2), "\n\r");
  EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 8); // six lines, two blank ones

  // The real message box shows the same text with plain line breaks.
  Editor shown;
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  shown.window->SetMessenger([&](QMessageBox::Icon i, std::string_view t, std::string_view b) {
    ShowMessageBox(shown.window.get(), i, t, b);
  });
  WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
    text = box.text();
    title = box.windowTitle();
    icon = box.icon();
    buttons = box.standardButtons();
    box.button(QMessageBox::Ok)->click();
  });
  Trigger(*shown.window, "SMUse");
  EXPECT_EQ(title, "How to use ?");
  EXPECT_EQ(text, ToQtLineBreaks(how_to));
  EXPECT_EQ(text.count('\n'), 8);
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(buttons, QMessageBox::Ok);
}
