#include <filesystem>

#include <QApplication>
#include <QFile>

#include "model/palette_store.h"
#include "ui/main_window.h"

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvex-Pal");
  QApplication::setDesktopFileName("quorvex-pal");

  // The label files lie beside the executable; the path is resolved, so a launcher link
  // elsewhere still finds them.
  const std::filesystem::path program_dir =
      QFile::encodeName(QApplication::applicationDirPath()).toStdString();

  PaletteStore store;
  Main window(store, program_dir);
  window.show();
  return app.exec();
}
