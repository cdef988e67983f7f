// GoogleTest with one QApplication for the whole run, on Qt's offscreen platform unless the
// environment names another. Nothing here waits for a person: modal dialogs are answered by
// the tests' own drivers.

#include <filesystem>
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/ui/editor_fixture.h"

int main(int argc, char* argv[])
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Label files of the user's own (XDG_DATA_HOME, or APPDATA on Windows) never reach the
  // tests; a test that wants some sets its own folder.
  qputenv(USER_DATA_VARIABLE,
          QByteArray::fromStdString(
              (std::filesystem::temp_directory_path() / "qvp-no-user-data").string()));
  QApplication app(argc, argv);
  // The editor's settings (the play-test's emulator) go to a folder of the run's own, never
  // into the user's.
  const QTemporaryDir settings_dir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
  // Closing the editor window in a test must not end the event loops of later tests.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
