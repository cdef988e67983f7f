#include "ui/emulator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The editor's own settings. The format is the default one, so that a test can point it at a
// folder of its own.
QSettings EditorSettings()
{
  return QSettings(QSettings::defaultFormat(), QSettings::UserScope, "Quorvex-Pal", "Quorvex-Pal");
}

} // namespace

QStringList EmulatorSearchDirs()
{
  QStringList dirs;
  for (const QString& dir :
       qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
    dirs << QDir::cleanPath(dir);
#ifndef Q_OS_WIN
  for (const QString& games : {QStringLiteral("/usr/games"), QStringLiteral("/usr/local/games")})
    if (!dirs.contains(games))
      dirs << games;
#endif
  return dirs;
}

std::optional<QString> FindKnownEmulator(const QStringList& dirs)
{
  if (dirs.isEmpty())
    return std::nullopt; // findExecutable would look on the PATH instead
  for (const char* name : KNOWN_EMULATORS) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name), dirs);
    if (!found.isEmpty())
      return QDir::toNativeSeparators(found);
  }
  return std::nullopt;
}

QString EmulatorSetting()
{
  return EditorSettings().value(EMULATOR_SETTING).toString();
}

void SetEmulatorSetting(const QString& setting)
{
  QSettings settings = EditorSettings();
  if (setting.trimmed().isEmpty())
    settings.remove(EMULATOR_SETTING);
  else
    settings.setValue(EMULATOR_SETTING, setting.trimmed());
  settings.sync();
}

std::optional<EmulatorCommand> EmulatorCommandFor(const QString& setting, const QString& file)
{
  const QString text = setting.trimmed();
  if (text.contains(QStringLiteral("%f"))) {
    // An empty quoted program ("" %f) splits away, leaving %f where the program should be.
    QStringList parts = QProcess::splitCommand(text);
    if (parts.isEmpty() || parts.first().isEmpty() || parts.first().contains(QStringLiteral("%f")))
      return std::nullopt;
    EmulatorCommand command{parts.takeFirst(), {}};
    // Replaced after the split: the file stays one argument, spaces and quotes and all.
    for (const QString& part : parts)
      command.arguments << QString(part).replace(QStringLiteral("%f"), file);
    return command;
  }
  QString program = text;
  if (program.size() >= 2 && program.startsWith('"') && program.endsWith('"'))
    program = program.mid(1, program.size() - 2).trimmed();
  if (program.isEmpty())
    return std::nullopt;
  return EmulatorCommand{program, {file}};
}

bool StartDetached(const QString& program, const QStringList& arguments, QString* error)
{
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // Nothing of the editor's: the emulator's output goes nowhere, and it reads no input.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (process.startDetached())
    return true;
  if (error != nullptr) {
    *error = process.errorString();
    // The system's reason, without the name of the call that gave it.
    if (error->startsWith(QStringLiteral("execv: ")))
      error->remove(0, 7);
  }
  return false;
}
