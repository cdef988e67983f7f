#include <QApplication>

#include "model/palette_store.h"
#include "ui/editor_app.h"
#include "ui/main_window.h"

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  const auto program_dir = ConfigureEditorApplication();
  PaletteStore store;
  Main window(store, program_dir);
  window.show();
  return app.exec();
}
