#pragma once

// View > Set emulator...: the program that a play-test starts, or a command line with %f for
// the ROM image, typed or chosen with Browse...

#include <optional>

#include <QDialog>
#include <QString>

class QLineEdit;

inline constexpr char EMULATOR_DIALOG_TITLE[] = "Set emulator";
inline constexpr char CHOOSE_EMULATOR_TITLE[] = "Choose the emulator";

// Asks for an emulator's program with the system's file dialog, starting in `folder`: its
// path, or nothing when the user cancelled.
std::optional<QString> ChooseEmulatorProgram(QWidget* parent, const QString& folder);

class EmulatorDialog final : public QDialog
{
  Q_OBJECT

public:
  // Shows `setting` (the current choice) for editing.
  EmulatorDialog(const QString& setting, QWidget* parent = nullptr);

  // What the box holds, trimmed; empty: forget the choice.
  QString Setting() const;
  QLineEdit& CommandBox() const { return *m_command; }

private:
  void Browse();

  QLineEdit* m_command = nullptr;
};
