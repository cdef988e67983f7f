// The ways an image gets loaded besides the menu: the command line and a drop; the Load ROM
// dialog made afresh for every use and where it opens; the label folders searched; the message
// after a load that found no palette.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "tests/ui/editor_fixture.h"
#include "ui/editor_app.h"
#include "ui/open_rom_dialog.h"
#include "ui/qt_text.h"

namespace {

// A path as Qt spells it: forward slashes on every system, as QFileDialog and QDir hand
// paths back.
QString Q(const std::filesystem::path& path)
{
  return QString::fromStdU16String(path.generic_u16string());
}

// Sends a drag carrying `urls` over the window and drops it; true when the window took it.
bool Drop(Main& window, const QList<QUrl>& urls)
{
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(100, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  QCoreApplication::processEvents(); // the load runs from the event loop
  return drop.isAccepted();
}

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const QByteArray& value)
      : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
  {
    qputenv(name, value);
  }
  ~ScopedEnv()
  {
    if (m_had)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

private:
  const char* m_name;
  bool m_had;
  QByteArray m_old;
};

} // namespace

TEST(OpeningFiles, TheCommandLineNamesAtMostOneFile)
{
  EXPECT_EQ(FileToOpenAtStart({"quorvex-pal"}), std::nullopt);
  EXPECT_EQ(FileToOpenAtStart({"quorvex-pal", "SONIC.BIN"}), QString("SONIC.BIN"));
  EXPECT_EQ(FileToOpenAtStart({"quorvex-pal", "a.bin", "b.bin"}), QString("a.bin"));
}

TEST(OpeningFiles, OpenRomLoadsAsLoadRomDoes)
{
  Editor editor;
  // A relative name counts from the current folder.
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(editor.dir.Path())));
  editor.window->OpenRom("sonic.bin");
  QDir::setCurrent(cwd);
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
  EXPECT_EQ(editor.window->PaletteCombo().count(), 20);
  EXPECT_TRUE(editor.messages.empty());

  // The same prompt for an unknown header (given up here), the same message when the file
  // cannot be opened; both keep the image loaded before.
  editor.window->OpenRom(Q(editor.unknown));
  EXPECT_EQ(editor.prompts, 1);
  editor.window->OpenRom(Q(editor.dir / "missing.bin"));
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_EQ(editor.messages[0].rfind("Load Rom...|The ROM image could not be opened", 0), 0u);
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
}

TEST(OpeningFiles, ADroppedLocalFileLoadsAndAnythingElseIsRefused)
{
  Editor editor;
  EXPECT_FALSE(Drop(*editor.window, {QUrl("https://example.org/sonic.bin")}));
  EXPECT_FALSE(Drop(*editor.window, {QUrl::fromLocalFile(Q(editor.dir.Path()))})); // a folder
  EXPECT_EQ(editor.store.RomPath, "");

  // Several files: the first one.
  EXPECT_TRUE(Drop(*editor.window,
                   {QUrl::fromLocalFile(Q(editor.rom)), QUrl::fromLocalFile(Q(editor.unknown))}));
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.rom);
  EXPECT_EQ(editor.prompts, 0);
  EXPECT_EQ(editor.window->LineCaption(1).text(), "Line 1 of 1");
}

TEST(OpeningFiles, EveryLoadRomMakesAFreshDialogAndKeepsOnlyTheFolderAndTheFile)
{
  Editor editor;
  editor.window->SetRomChooser({});
  std::vector<QFileDialog*> dialogs;
  std::vector<QString> folders;
  for (int use = 0; use < 2; ++use) {
    WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
      dialogs.push_back(&dialog);
      folders.push_back(dialog.directory().absolutePath());
      dialog.selectFile(Q(editor.rom));
      static_cast<QDialog&>(dialog).accept();
    });
    editor.window->SMLoad_Click();
    // Gone with everything it opened, the name completion's popup included.
    EXPECT_TRUE(editor.window->findChildren<QFileDialog*>().isEmpty());
  }
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(folders[0], Q(editor.dir.Path())); // the program's folder, writable here
  EXPECT_EQ(folders[1], Q(editor.dir.Path()));
  EXPECT_EQ(editor.window->RomDialogMemory().file, Q(editor.rom));

  // A file opened another way counts as the last one used.
  TempDir elsewhere;
  std::filesystem::copy_file(editor.rom, elsewhere / "copy.bin");
  editor.window->OpenRom(Q(elsewhere / "copy.bin"));
  EXPECT_EQ(editor.window->RomDialogMemory().folder, Q(elsewhere.Path()));
}

TEST(OpeningFiles, TheFirstFolderIsTheProgramsWhenWritableElseHome)
{
  TempDir dir;
  EXPECT_EQ(FirstRomFolder(Q(dir.Path())), Q(dir.Path()));
  EXPECT_EQ(FirstRomFolder(Q(dir / "gone")), QDir::homePath());
}

TEST(OpeningFiles, TheUsersOwnLabelFileComesBeforeTheProgramsOne)
{
  Editor editor;
  TempDir data;
  std::filesystem::create_directories(data / "quorvex-pal");
  std::string mine = TestLabelText();
  for (std::size_t at = mine.find("Palette "); at != std::string::npos; at = mine.find("Palette "))
    mine.replace(at, 8, "Mine ");
  std::ofstream(data / "quorvex-pal" / "S1.DAT", std::ios::binary) << mine;
  const ScopedEnv env(USER_DATA_VARIABLE, QByteArray::fromStdString(data.Path().string()));
  editor.Load(editor.rom);
  EXPECT_EQ(editor.window->PaletteCombo().itemText(0), "1: Mine 1");
  EXPECT_EQ(editor.window->PaletteCombo().itemText(19), "20: Mine 20");
}

TEST(OpeningFiles, ALoadThatFindsNoPaletteSaysSoAfterwards)
{
  Editor editor;
  RomImage no_table(0x3400);
  no_table.SetHeader(titles::SONIC1, "GM 00001009");
  no_table.WriteTo(editor.dir / "hack.bin");
  editor.Load(editor.rom);
  EXPECT_TRUE(editor.messages.empty()); // a load that finds palettes is silent
  editor.Load(editor.dir / "hack.bin");
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_EQ(editor.messages[0],
            "Load Rom...|" + NoPaletteTableMessage((editor.dir / "hack.bin").string()));
  EXPECT_NE(editor.messages[0].find("release or a hack"), std::string::npos);
  EXPECT_EQ(std::filesystem::path(editor.store.RomPath), editor.dir / "hack.bin");
}
