#include "ui/editor_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

std::filesystem::path ConfigureEditorApplication()
{
  QApplication::setApplicationName("Quorvex-Pal");
  QApplication::setApplicationVersion("0.30");
  QApplication::setDesktopFileName("quorvex-pal");
  return QFileInfo(QApplication::applicationDirPath()).filesystemAbsoluteFilePath();
}

std::optional<QString> FileToOpenAtStart(const QStringList& arguments)
{
  QCommandLineParser parser;
  parser.setApplicationDescription("Quorvex-Pal: The Sonic Palette Editor");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FILE", "A ROM image (*.BIN) to load at start.", "[FILE]");
  parser.process(arguments);
  const QStringList files = parser.positionalArguments();
  if (files.isEmpty())
    return std::nullopt;
  return files.first();
}
