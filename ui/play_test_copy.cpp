#include "ui/play_test_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "model/palette_store.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "ui/qt_text.h"

PlayTestCopy::PlayTestCopy() = default;

PlayTestCopy::~PlayTestCopy() = default; // the folder goes with everything in it

std::optional<QString> PlayTestCopy::Write(const PaletteStore& store, QString* error)
{
  if (m_dir == nullptr) {
    // Only the user can enter it; its name is new every session, so that two editors never
    // share a copy.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quorvex-pal-play-test-XXXXXX");
    if (!dir->isValid()) {
      *error = dir->errorString();
      return std::nullopt;
    }
    m_dir = std::move(dir);
  }
  // Named as the image, so that the emulator's title and its save files name the game.
  QString name = QFileInfo(FromStoreText(store.RomPath)).fileName();
  if (name.isEmpty())
    name = QStringLiteral("play-test.bin");
  const QString file = m_dir->filePath(name);
  if (!m_file.isEmpty() && m_file != file)
    QFile::remove(m_file);
  m_file.clear();
  const SaveResult written = WriteImageWithEdits(store, PathFromUtf8(file.toStdString()));
  if (!written.ok) {
    *error = FromStoreText(written.error);
    return std::nullopt;
  }
  m_file = file;
  return QDir::toNativeSeparators(file);
}

QString PlayTestCopy::Folder() const
{
  return m_dir != nullptr ? QDir::toNativeSeparators(m_dir->path()) : QString();
}
