// Main: the play-test in an emulator (View > Play-test in emulator, F9) and the choice of the
// emulator (View > Set emulator...).

#include <QDir>

#include "ui/emulator_dialog.h"
#include "ui/main_window.h"
#include "ui/play_test_copy.h"
#include "ui/qt_text.h"

void Main::SetEmulatorAccess(EmulatorAccess access)
{
  if (!access.search_dirs)
    access.search_dirs = [] { return EmulatorSearchDirs(); };
  if (!access.choose_program)
    access.choose_program = [this] { return ChooseEmulatorProgram(this, QDir::homePath()); };
  if (!access.start)
    access.start = StartDetached;
  m_emulator = std::move(access);
}

QString Main::PlayTestFolder() const
{
  return m_play_copy != nullptr ? m_play_copy->Folder() : QString();
}

QString Main::ChosenEmulator()
{
  QString setting = EmulatorSetting();
  if (!setting.isEmpty())
    return setting;
  if (const std::optional<QString> found = FindKnownEmulator(m_emulator.search_dirs()))
    setting = *found;
  else if (const std::optional<QString> chosen = m_emulator.choose_program())
    setting = *chosen;
  // Remembered, so that later play-tests neither look nor ask again.
  if (!setting.isEmpty())
    SetEmulatorSetting(setting);
  return setting;
}

void Main::SMPlayTest_Click()
{
  if (m_store.GameType == 0) {
    m_show_message(QMessageBox::Information, PLAY_TEST_TITLE, NOTHING_TO_PLAY_TEST);
    return;
  }
  const QString setting = ChosenEmulator();
  if (setting.isEmpty())
    return; // the user cancelled the choice

  if (m_play_copy == nullptr)
    m_play_copy = std::make_unique<PlayTestCopy>();
  QString error;
  const std::optional<QString> copy = m_play_copy->Write(m_store, &error);
  if (!copy) {
    m_show_message(QMessageBox::Critical, PLAY_TEST_TITLE,
                   PlayTestCopyFailedMessage(m_store.RomPath, error.toStdString()));
    return;
  }
  const std::optional<EmulatorCommand> command = EmulatorCommandFor(setting, *copy);
  if (!command) {
    m_show_message(QMessageBox::Critical, PLAY_TEST_TITLE,
                   EmulatorFailedMessage(setting.toStdString(), "It names no program."));
    return;
  }
  if (!m_emulator.start(command->program, command->arguments, &error))
    m_show_message(QMessageBox::Critical, PLAY_TEST_TITLE,
                   EmulatorFailedMessage(command->program.toStdString(), error.toStdString()));
}

void Main::SMEmulator_Click()
{
  EmulatorDialog dialog(EmulatorSetting(), this);
  if (dialog.exec() == QDialog::Accepted)
    SetEmulatorSetting(dialog.Setting());
}
