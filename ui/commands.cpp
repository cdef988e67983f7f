#include "ui/commands.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "ui/main_window.h"
#include "ui/qt_toolkit.h"

namespace {

bool IsBlank(std::string_view text)
{
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

QFileDialog* CreateOpenRomDialog(QWidget* parent, const QString& directory)
{
  auto* dialog = new QFileDialog(parent, OPEN_ROM_TITLE, directory);
  dialog->setObjectName("Open_ROM");
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Name filters match in any letter case, so "sonic2.bin" is listed as well as "SONIC2.BIN".
  dialog->setNameFilter(OPEN_ROM_FILTER);
  return dialog;
}

std::string LoadFailedMessage(std::string_view path, std::string_view reason)
{
  return "The ROM image could not be opened:\n\r" + std::string(path) + "\n\r\n\r" +
         std::string(reason);
}

std::string SaveFailedMessage(std::string_view path, std::string_view reason)
{
  return "The changes could not be saved to the ROM image:\n\r" + std::string(path) + "\n\r\n\r" +
         std::string(reason);
}

std::optional<std::string> Main::RunOpenRom()
{
  if (m_open_rom == nullptr)
    m_open_rom = CreateOpenRomDialog(this, m_open_rom_directory);
  // Offer the file chosen last time again.
  if (!m_last_chosen_rom.isEmpty())
    m_open_rom->selectFile(m_last_chosen_rom);
  if (m_open_rom->exec() != QDialog::Accepted)
    return std::nullopt;
  const QStringList files = m_open_rom->selectedFiles();
  if (files.isEmpty())
    return std::string();
  m_last_chosen_rom = files.first();
  return QFile::encodeName(QDir::toNativeSeparators(files.first())).toStdString();
}

void Main::SMLoad_Click()
{
  const std::optional<std::string> chosen = m_choose_rom();
  if (!chosen || IsBlank(*chosen))
    return;
  m_store.PreviousRomPath = m_store.RomPath;
  m_store.RomPath = *chosen;
  const LoadResult result = LoadRom(m_store, m_prompt, *m_list, m_program_dir);
  switch (result.status) {
  case LoadStatus::Loaded:
    ShowPalette();
    break;
  case LoadStatus::GaveUp:
    m_store.RomPath = m_store.PreviousRomPath;
    break;
  case LoadStatus::CannotOpen:
    // Nothing was loaded, so the image loaded before stays the one shown and saved.
    m_store.RomPath = m_store.PreviousRomPath;
    m_show_message(QMessageBox::Critical, OPEN_ROM_TITLE, LoadFailedMessage(*chosen, result.error));
    break;
  }
}

void Main::SMSave_Click()
{
  const SaveResult result = SaveRom(m_store);
  if (!result.ok)
    m_show_message(QMessageBox::Critical, SAVE_FAILED_TITLE,
                   SaveFailedMessage(m_store.RomPath, result.error));
}

void Main::SMExit_Click()
{
  // Ends the program at once: nothing is asked and nothing is saved.
  close();
}

void Main::SMUse_Click()
{
  m_show_message(QMessageBox::Information, HOW_TO_USE_TITLE, HOW_TO_USE_BODY);
}

void Main::SMAbout_Click()
{
  m_show_message(QMessageBox::Information, ABOUT_TITLE, ABOUT_BODY);
}
