#include "ui/editor_app.h"

#include <QApplication>
#include <QFile>

std::filesystem::path ConfigureEditorApplication()
{
  QApplication::setApplicationName("Quorvex-Pal");
  QApplication::setApplicationVersion("0.30");
  QApplication::setDesktopFileName("quorvex-pal");
  return QFile::encodeName(QApplication::applicationDirPath()).toStdString();
}
