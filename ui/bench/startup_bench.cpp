// Start to first painted window, for a side-by-side run (hyperfine) of
//   qvp-bench-startup editor   the editor's window, built exactly as main() builds it
//   qvp-bench-startup minimal  a bare QWidget window
// Each quits as soon as its window has been painted once.

#include <cstring>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "model/palette_store.h"
#include "ui/editor_app.h"
#include "ui/main_window.h"

namespace {

class QuitAfterFirstPaint final : public QObject
{
public:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // Quit once the paint that is under way (children included) has finished.
    if (event->type() == QEvent::Paint && !m_seen) {
      m_seen = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
  const bool minimal = argc > 1 && std::strcmp(argv[1], "minimal") == 0;
  QApplication app(argc, argv);
  QuitAfterFirstPaint quit;
  if (minimal) {
    QWidget window;
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
  }
  const auto program_dir = ConfigureEditorApplication();
  PaletteStore store;
  Main window(store, program_dir);
  window.installEventFilter(&quit);
  window.show();
  return app.exec();
}
