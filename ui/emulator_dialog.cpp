#include "ui/emulator_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/emulator.h"

std::optional<QString> ChooseEmulatorProgram(QWidget* parent, const QString& folder)
{
  const QString chosen = QFileDialog::getOpenFileName(parent, CHOOSE_EMULATOR_TITLE, folder);
  if (chosen.isEmpty())
    return std::nullopt;
  return QDir::toNativeSeparators(chosen);
}

EmulatorDialog::EmulatorDialog(const QString& setting, QWidget* parent) : QDialog(parent)
{
  setObjectName("EmulatorDialog");
  setWindowTitle(EMULATOR_DIALOG_TITLE);
  auto* explanation = new QLabel(
      "The emulator that View > Play-test in emulator starts: its program, which gets the ROM "
      "image as its one argument, or a command line in which %f stands for the image "
      "(for example: retroarch -L genesis_plus_gx_libretro.so \"%f\").\n"
      "Empty: the next play-test looks for a known emulator on the PATH.",
      this);
  explanation->setWordWrap(true);
  explanation->setTextFormat(Qt::PlainText);

  m_command = new QLineEdit(setting, this);
  m_command->setObjectName("emulatorCommand");
  m_command->setAccessibleName("Emulator");
  m_command->setMinimumWidth(420);
  explanation->setBuddy(m_command);
  auto* browse = new QPushButton("&Browse...", this);
  browse->setObjectName("browse");
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &EmulatorDialog::Browse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(m_command, 1);
  row->addWidget(browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(row);
  layout->addWidget(buttons);
}

QString EmulatorDialog::Setting() const
{
  return m_command->text().trimmed();
}

void EmulatorDialog::Browse()
{
  // Opens where the program named now lies, if it names one.
  QString folder;
  if (const std::optional<EmulatorCommand> command = EmulatorCommandFor(Setting(), QString()))
    folder = QFileInfo(command->program).absolutePath();
  if (const std::optional<QString> chosen = ChooseEmulatorProgram(this, folder))
    m_command->setText(*chosen);
}
