#include "ui/open_rom_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/commands.h"

QString FirstRomFolder(const QString& program_dir)
{
  const QFileInfo program(program_dir);
  if (program.isDir() && program.isWritable())
    return program.absoluteFilePath();
  return QDir::homePath();
}

void RememberRom(OpenRomMemory& memory, const QString& path)
{
  const QFileInfo chosen(path);
  memory.folder = chosen.absolutePath();
  memory.file = chosen.absoluteFilePath();
}

std::optional<QString> RunOpenRomDialog(QWidget* parent, OpenRomMemory& memory)
{
  const QString folder = QFileInfo(memory.folder).isDir() ? memory.folder : QDir::homePath();
  QFileDialog dialog(parent, OPEN_ROM_TITLE, folder);
  dialog.setObjectName("Open_ROM");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Name filters match in any letter case, so "sonic2.bin" is listed as well as "SONIC2.BIN".
  dialog.setNameFilter(OPEN_ROM_FILTER);
  if (!memory.file.isEmpty() && QFileInfo(memory.file).absolutePath() == folder)
    dialog.selectFile(memory.file);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty())
    return QString();
  RememberRom(memory, files.first());
  return files.first();
}
