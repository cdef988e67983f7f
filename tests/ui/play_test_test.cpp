#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "model/color_codec.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/editor_fixture.h"
#include "ui/emulator.h"
#include "ui/emulator_dialog.h"

namespace {

QString Native(const std::filesystem::path& path)
{
  return QDir::toNativeSeparators(QString::fromStdU16String(path.generic_u16string()));
}

// An emulator that only records what it was started with, and the bytes of its file then.
struct FakeStarts
{
  struct Start
  {
    QString program;
    QStringList arguments;
    std::vector<std::uint8_t> file; // the bytes of the last argument, read at the start
  };
  std::vector<Start> starts;
  bool fail = false;

  EmulatorAccess Access(QStringList dirs = {}, std::optional<QString> chosen = std::nullopt)
  {
    EmulatorAccess access;
    access.search_dirs = [dirs] { return dirs; };
    access.choose_program = [this, chosen] {
      ++asked;
      return chosen;
    };
    access.start = [this](const QString& program, const QStringList& arguments, QString* error) {
      if (fail) {
        *error = "it is not a program";
        return false;
      }
      Start start{program, arguments, {}};
      if (!arguments.isEmpty())
        start.file = ReadFileBytes(arguments.last().toStdU16String());
      starts.push_back(start);
      return true;
    };
    return access;
  }
  int asked = 0;
};

// A file that QStandardPaths::findExecutable takes for a program.
void MakeProgram(const std::filesystem::path& dir, const std::string& name)
{
#ifdef _WIN32
  std::ofstream(dir / (name + ".exe"), std::ios::binary) << "MZ";
#else
  const std::filesystem::path path = dir / name;
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
#endif
}

class PlayTest : public testing::Test
{
protected:
  PlayTest() { SetEmulatorSetting({}); }
  ~PlayTest() override { SetEmulatorSetting({}); }
};

} // namespace

// The copy holds every unsaved edit exactly as Save then writes them; the image stays as it
// was until then, and the next play-test replaces the copy.
TEST_F(PlayTest, TheEmulatorGetsACopyWithTheUnsavedEditsAsSaveWritesThem)
{
  Editor editor;
  editor.Load(editor.rom);
  Main& window = *editor.window;
  FakeStarts fake;
  window.SetEmulatorAccess(fake.Access());
  SetEmulatorSetting("my-emulator");

  QTest::mouseClick(&window.SwatchAt(1, 2), Qt::RightButton);
  window.PaletteCombo().setCurrentIndex(3);
  QTest::mouseClick(&window.SwatchAt(3, 0), Qt::LeftButton);
  window.SMPlayTest_Click();
  ASSERT_EQ(fake.starts.size(), 1u);
  EXPECT_TRUE(editor.messages.empty());
  const FakeStarts::Start start = fake.starts.front(); // a copy: the list grows below
  EXPECT_EQ(start.program, "my-emulator");
  ASSERT_EQ(start.arguments.size(), 1);
  const QString copy = start.arguments.first();
  EXPECT_EQ(QFileInfo(copy).fileName(), "sonic.bin");
  EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(window.PlayTestFolder()).absoluteFilePath());
  EXPECT_TRUE(QFileInfo(window.PlayTestFolder()).fileName().startsWith("quorvex-pal-play-test-"));
  EXPECT_TRUE(window.PlayTestFolder().startsWith(QDir::toNativeSeparators(QDir::tempPath())));

  RomImage expected(0);
  expected.Bytes() = editor.before;
  expected.PutColor(TEST_ROWS[3].address + 32 * 2, EncodeColorWord(TestLevels(1, 1, 2)));
  expected.UpdateChecksum();
  EXPECT_EQ(start.file, expected.Bytes());
  EXPECT_EQ(ReadFileBytes(editor.rom), editor.before);
  window.SMSave_Click();
  EXPECT_EQ(ReadFileBytes(editor.rom), start.file);

  // Undone and tried again: the copy is replaced, the image keeps the save.
  window.SMUndo_Click();
  window.SMPlayTest_Click();
  ASSERT_EQ(fake.starts.size(), 2u);
  EXPECT_EQ(fake.starts.back().arguments, start.arguments);
  EXPECT_EQ(fake.starts.back().file, editor.before);
  EXPECT_EQ(ReadFileBytes(copy.toStdU16String()), editor.before);
  EXPECT_EQ(ReadFileBytes(editor.rom), expected.Bytes());

  // The folder goes with the editor.
  const QString folder = window.PlayTestFolder();
  editor.window.reset();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PlayTest, TheFirstTimeAKnownEmulatorIsLookedForElseAskedForAndRemembered)
{
  Editor editor;
  editor.Load(editor.rom);
  TempDir path_dir, empty_dir;
  MakeProgram(path_dir.Path(), "dgen");
  MakeProgram(path_dir.Path(), "blastem");

  FakeStarts found;
  editor.window->SetEmulatorAccess(
      found.Access({Native(empty_dir.Path()), Native(path_dir.Path())}));
  editor.window->SMPlayTest_Click();
  ASSERT_EQ(found.starts.size(), 1u);
  EXPECT_EQ(QFileInfo(found.starts[0].program).completeBaseName(), "blastem");
  EXPECT_EQ(found.asked, 0);
  EXPECT_EQ(EmulatorSetting(), found.starts[0].program);

  // Nothing known on the PATH: the user is asked, and a cancel starts nothing.
  SetEmulatorSetting({});
  FakeStarts cancelled;
  editor.window->SetEmulatorAccess(cancelled.Access({Native(empty_dir.Path())}));
  editor.window->SMPlayTest_Click();
  EXPECT_EQ(cancelled.asked, 1);
  EXPECT_TRUE(cancelled.starts.empty());
  EXPECT_TRUE(EmulatorSetting().isEmpty());

  FakeStarts chosen;
  editor.window->SetEmulatorAccess(chosen.Access({Native(empty_dir.Path())}, "/opt/emu/fusion"));
  editor.window->SMPlayTest_Click();
  editor.window->SMPlayTest_Click();
  EXPECT_EQ(chosen.asked, 1); // remembered after the first time
  ASSERT_EQ(chosen.starts.size(), 2u);
  EXPECT_EQ(chosen.starts[1].program, "/opt/emu/fusion");
  EXPECT_EQ(EmulatorSetting(), "/opt/emu/fusion");
  EXPECT_TRUE(editor.messages.empty());
}

TEST_F(PlayTest, KnownEmulatorsAreTakenInTheirOrderFolderByFolder)
{
  TempDir first, second;
  MakeProgram(first.Path(), "gens");
  MakeProgram(second.Path(), "kega-fusion");
  MakeProgram(second.Path(), "blastem");
  const auto found = [](const QStringList& dirs) {
    const std::optional<QString> path = FindKnownEmulator(dirs);
    return path ? QFileInfo(*path).completeBaseName() : QString();
  };
  EXPECT_EQ(found({Native(first.Path()), Native(second.Path())}), "blastem");
  EXPECT_EQ(found({Native(first.Path())}), "gens");
  EXPECT_EQ(found({}), "");
  EXPECT_EQ(KNOWN_EMULATORS.front(), std::string("blastem"));
}

TEST_F(PlayTest, CommandLinesWithPercentF)
{
  const QString file = "/tmp/my roms/it's \"x\" %f.bin";
  struct Case
  {
    QString setting;
    QString program;
    QStringList arguments;
  };
  const Case cases[] = {
      {"blastem", "blastem", {file}},
      {"  /usr/games/blastem  ", "/usr/games/blastem", {file}},
      {R"(C:\Program Files\Fusion\Fusion.exe)", R"(C:\Program Files\Fusion\Fusion.exe)", {file}},
      {R"("C:\Program Files\Fusion\Fusion.exe")", R"(C:\Program Files\Fusion\Fusion.exe)", {file}},
      {R"(retroarch -L "/usr/lib/cores/genesis plus gx.so" %f)",
       "retroarch",
       {"-L", "/usr/lib/cores/genesis plus gx.so", file}},
      {R"("/opt/my emu/emu" --rom="%f" -fullscreen)",
       "/opt/my emu/emu",
       {"--rom=" + file, "-fullscreen"}},
      {"emu %f %f", "emu", {file, file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    const std::optional<EmulatorCommand> command = EmulatorCommandFor(c.setting, file);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, c.program);
    EXPECT_EQ(command->arguments, c.arguments);
  }
  for (const QString& none :
       {QString(), QString("   "), QString("\"\""), QString("\"\" %f"), QString("%f")})
    EXPECT_FALSE(EmulatorCommandFor(none, file)) << none.toStdString();
}

TEST_F(PlayTest, WhatCannotBeDoneIsSaidAndNothingStarts)
{
  Editor editor;
  FakeStarts fake;
  editor.window->SetEmulatorAccess(fake.Access());
  SetEmulatorSetting("emu");
  editor.window->SMPlayTest_Click(); // nothing loaded
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_EQ(editor.messages[0].rfind("Play-test in emulator|Load a ROM image first", 0), 0u);

  // The image was replaced behind the editor: no copy, as no save.
  editor.Load(editor.rom);
  RomImage other = BuildTestImage();
  other.Bytes()[0x150] ^= 0x02;
  other.WriteTo(editor.rom);
  editor.window->SMPlayTest_Click();
  ASSERT_EQ(editor.messages.size(), 2u);
  EXPECT_NE(editor.messages[1].find("could not be made"), std::string::npos) << editor.messages[1];
  EXPECT_NE(editor.messages[1].find("changed since it was loaded"), std::string::npos);
  EXPECT_TRUE(fake.starts.empty());
  EXPECT_EQ(ReadFileBytes(editor.rom), other.Bytes());

  // An emulator that does not start: its program and the reason.
  BuildTestImage().WriteTo(editor.rom);
  editor.Load(editor.rom);
  fake.fail = true;
  SetEmulatorSetting("\"/opt/my emu/emu\" -x %f");
  editor.window->SMPlayTest_Click();
  ASSERT_EQ(editor.messages.size(), 3u);
  EXPECT_EQ(editor.messages[2],
            "Play-test in emulator|The emulator could not be started:\n\r/opt/my emu/emu\n\r\n\r"
            "it is not a program\n\r\n\rView > Set emulator... chooses another.");
}

// The real starter: a program that is not there is named with the system's reason.
TEST_F(PlayTest, AProgramThatIsNotThereIsNamedWithTheReason)
{
  Editor editor;
  editor.Load(editor.rom);
  const QString missing = Native(editor.dir / "no-such-emulator");
  SetEmulatorSetting(missing);
  editor.window->SMPlayTest_Click();
  ASSERT_EQ(editor.messages.size(), 1u);
  const std::string head = "Play-test in emulator|The emulator could not be started:\n\r" +
                           missing.toStdString() + "\n\r\n\r";
  ASSERT_EQ(editor.messages[0].rfind(head, 0), 0u) << editor.messages[0];
  EXPECT_GT(editor.messages[0].size(),
            head.size() + std::string("\n\r\n\rView > Set emulator... chooses another.").size());
}

#ifndef _WIN32
// The real starter on a real program: a script that takes the file and its arguments, started
// without the editor waiting for it.
TEST_F(PlayTest, ARealProgramIsStartedOnTheCopy)
{
  Editor editor;
  editor.Load(editor.rom);
  const std::filesystem::path script = editor.dir / "fake emu.sh";
  const std::filesystem::path out = editor.dir / "out";
  std::filesystem::create_directories(out);
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << out.string()
                        << "/args.tmp\"\ncp \"$2\" \"" << out.string() << "/copy.bin\"\nmv \""
                        << out.string() << "/args.tmp\" \"" << out.string() << "/args\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  SetEmulatorSetting("\"" + Native(script) + "\" --fast %f");
  QTest::mouseClick(&editor.window->SwatchAt(1, 9), Qt::LeftButton);
  editor.window->SMPlayTest_Click();
  EXPECT_TRUE(editor.messages.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(out / "args"); }, 10000));
  std::ifstream args(out / "args");
  std::string flag, file;
  std::getline(args, flag);
  std::getline(args, file);
  EXPECT_EQ(flag, "--fast");
  EXPECT_EQ(QFileInfo(QString::fromStdString(file)).absolutePath(),
            QFileInfo(editor.window->PlayTestFolder()).absoluteFilePath());
  RomImage expected(0);
  expected.Bytes() = editor.before;
  expected.PutColor(TEST_ROWS[0].address + 2 * 9, EncodeColorWord({0, 0, 0}));
  expected.UpdateChecksum();
  EXPECT_EQ(ReadFileBytes(out / "copy.bin"), expected.Bytes());
}
#endif

TEST_F(PlayTest, SetEmulatorShowsTheChoiceAndKeepsWhatIsTyped)
{
  Editor editor;
  SetEmulatorSetting("blastem");
  QString shown;
  WhenModalOpens<EmulatorDialog>([&](EmulatorDialog& dialog) {
    shown = dialog.CommandBox().text();
    EXPECT_EQ(dialog.windowTitle(), "Set emulator");
    dialog.CommandBox().setText(R"(  retroarch -L core.so "%f"  )");
    dialog.accept();
  });
  editor.window->SMEmulator_Click();
  EXPECT_EQ(shown, "blastem");
  EXPECT_EQ(EmulatorSetting(), R"(retroarch -L core.so "%f")");

  WhenModalOpens<EmulatorDialog>([&](EmulatorDialog& dialog) {
    dialog.CommandBox().setText("something else");
    dialog.reject();
  });
  editor.window->SMEmulator_Click();
  EXPECT_EQ(EmulatorSetting(), R"(retroarch -L core.so "%f")");

  WhenModalOpens<EmulatorDialog>([&](EmulatorDialog& dialog) {
    dialog.CommandBox().clear();
    dialog.accept();
  });
  editor.window->SMEmulator_Click();
  EXPECT_TRUE(EmulatorSetting().isEmpty());
}
