// Main: the menu commands (Load ROM, Save changes, Exit, Copy, Paste, How to use, About), and
// the two other ways to load an image: a file named on the command line, a file dropped on the
// window.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "rom/label_file.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "ui/main_window.h"
#include "ui/palette_clipboard.h"
#include "ui/qt_text.h"

namespace {

// The first of the URLs that a drag carries, when it names a local file; a drag that carries
// something else (text, a web address) is not for the editor.
std::optional<QString> DroppedFile(const QMimeData* data)
{
  if (data == nullptr || !data->hasUrls())
    return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile())
    return std::nullopt;
  const QString path = urls.first().toLocalFile();
  if (path.isEmpty() || QFileInfo(path).isDir())
    return std::nullopt;
  return path;
}

} // namespace

std::optional<std::string> Main::RunOpenRom()
{
  const std::optional<QString> chosen = RunOpenRomDialog(this, m_open_rom);
  if (!chosen)
    return std::nullopt;
  if (chosen->isEmpty())
    return std::string();
  return ToStorePath(*chosen);
}

void Main::SMLoad_Click()
{
  const std::optional<std::string> chosen = m_choose_rom();
  if (!chosen)
    return;
  LoadChosenRom(*chosen);
}

void Main::OpenRom(const QString& path)
{
  if (IsBlankFileName(path.toStdString()))
    return;
  RememberRom(m_open_rom, path);
  LoadChosenRom(ToStorePath(path));
}

void Main::LoadChosenRom(const std::string& chosen)
{
  if (IsBlankFileName(chosen))
    return;
  m_store.PreviousRomPath = m_store.RomPath;
  m_store.RomPath = chosen;
  // The preview reads the image afresh when the load selects an entry.
  if (m_preview != nullptr)
    m_preview->ImageLoaded();
  // The user's own label files first, then those beside the program or installed with it.
  const LoadResult result = LoadRom(m_store, m_prompt, *m_list, StandardLabelDirs(m_program_dir));
  switch (result.status) {
  case LoadStatus::Loaded:
    // The steps were made on the image loaded before.
    m_history.Clear();
    UpdateUndoActions();
    ShowPalette();
    if (result.valid_rows == 0)
      m_show_message(QMessageBox::Warning, OPEN_ROM_TITLE, NoPaletteTableMessage(chosen));
    break;
  case LoadStatus::GaveUp:
    m_store.RomPath = m_store.PreviousRomPath;
    break;
  case LoadStatus::CannotOpen:
    // Nothing was loaded, so the image loaded before stays the one shown and saved.
    m_store.RomPath = m_store.PreviousRomPath;
    m_show_message(QMessageBox::Critical, OPEN_ROM_TITLE, LoadFailedMessage(chosen, result.error));
    break;
  }
  // A save of the image that had stopped part-way was undone before the load (or its journal
  // refused), and a label file whose lines stop lining up: both said once the load is done.
  if (!result.journal_notice.empty())
    m_show_message(QMessageBox::Warning, OPEN_ROM_TITLE, result.journal_notice);
  if (result.status == LoadStatus::Loaded && !result.label_warning.empty())
    m_show_message(QMessageBox::Warning, OPEN_ROM_TITLE, "Warning: " + result.label_warning);
}

void Main::dragEnterEvent(QDragEnterEvent* event)
{
  if (DroppedFile(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void Main::dropEvent(QDropEvent* event)
{
  const std::optional<QString> path = DroppedFile(event->mimeData());
  if (!path) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The drag's source waits for the drop to end; the load, which may ask for the game, comes
  // after it, from the event loop.
  QMetaObject::invokeMethod(
      this, [this, file = *path] { OpenRom(file); }, Qt::QueuedConnection);
}

void Main::SMSave_Click()
{
  const SaveResult result = SaveRom(m_store);
  RefreshPreview();
  if (!result.ok)
    m_show_message(QMessageBox::Critical, SAVE_FAILED_TITLE,
                   SaveFailedMessage(m_store.RomPath, result.error));
}

void Main::SMExit_Click()
{
  // Ends the program at once: nothing is asked and nothing is saved.
  close();
}

void Main::SMCopy_Click()
{
  CopyPaletteText(m_store, *QGuiApplication::clipboard());
}

void Main::SMPaste_Click()
{
  // All four lines are one step.
  bool pasted = false;
  m_history.Record(m_store, EditKind::Paste, 0, 0,
                   [&] { pasted = PastePaletteText(m_store, *QGuiApplication::clipboard()); });
  if (pasted)
    ShowPalette();
  UpdateUndoActions();
}

void Main::SMUse_Click()
{
  m_show_message(QMessageBox::Information, HOW_TO_USE_TITLE, HOW_TO_USE_BODY);
}

void Main::SMAbout_Click()
{
  m_show_message(QMessageBox::Information, ABOUT_TITLE, ABOUT_BODY);
}
