#include <QApplication>
#include <QTimer>

#include "model/palette_store.h"
#include "ui/editor_app.h"
#include "ui/main_window.h"

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  const auto program_dir = ConfigureEditorApplication();
  const std::optional<QString> file = FileToOpenAtStart(QApplication::arguments());
  PaletteStore store;
  Main window(store, program_dir);
  window.show();
  // Loaded from the event loop, once the window is up: a game prompt or a message then has
  // its window to sit over, as after Load ROM.
  if (file)
    QTimer::singleShot(0, &window, [&window, &file] { window.OpenRom(*file); });
  return app.exec();
}
