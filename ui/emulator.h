#pragma once

// The emulator that a play-test starts: the Mega Drive emulators the editor knows, where it
// looks for them, the user's choice kept in the editor's settings, and the command line that
// starts one on a file.

#include <array>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

// The programs looked for, in this order, when no emulator has been chosen yet: each takes
// a ROM image as its one argument.
inline constexpr std::array<const char*, 8> KNOWN_EMULATORS = {
    "blastem", "kega-fusion", "Fusion", "gens", "dgen", "picodrive", "mednafen", "exodus"};

// The settings key of the user's emulator: a program, or a command line that holds %f.
inline constexpr char EMULATOR_SETTING[] = "PlayTest/Emulator";

// Where the first play-test looks for a known emulator: the folders of the PATH, then (on
// systems that have them) the games folders that Debian and others keep off root's PATH.
QStringList EmulatorSearchDirs();

// The first of KNOWN_EMULATORS found in `dirs` (folder by folder for each name), as a full
// path, or nothing.
std::optional<QString> FindKnownEmulator(const QStringList& dirs);

// The user's emulator from the editor's settings (QSettings: the system's usual place), or an
// empty text when none was chosen. Setting an empty text forgets the choice.
QString EmulatorSetting();
void SetEmulatorSetting(const QString& setting);

// A program with its arguments.
struct EmulatorCommand
{
  QString program;
  QStringList arguments;
};

// The command that starts the emulator of `setting` on `file`. A setting that holds %f is a
// command line: it is split as a shell would split it (QProcess::splitCommand: double quotes
// group, "" in quotes is one quote), and %f in any argument is replaced by the file, which
// stays one argument whatever it holds. Any other setting is the program itself, spaces and
// all (one pair of double quotes around it is dropped), with the file as its one argument.
// Nothing for a setting that names no program, or %f in its place.
std::optional<EmulatorCommand> EmulatorCommandFor(const QString& setting, const QString& file);

// Starts a program without waiting for it: it goes on when the editor exits. False, with the
// reason in `error`, when it could not be started.
using ProgramStarter =
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)>;
bool StartDetached(const QString& program, const QStringList& arguments, QString* error);

// What a play-test asks of the system; the window's tests replace each part.
struct EmulatorAccess
{
  std::function<QStringList()> search_dirs;               // EmulatorSearchDirs
  std::function<std::optional<QString>()> choose_program; // ChooseEmulatorProgram
  ProgramStarter start;                                   // StartDetached
};
