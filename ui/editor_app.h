#pragma once

// The application around the window: its names for the desktop, its command line and the
// program's folder.

#include <filesystem>
#include <optional>

#include <QString>
#include <QStringList>

// Names the application for the desktop and gives the program's folder, where the label files
// may lie: QCoreApplication::applicationDirPath(), the folder of the executable, on every
// system. Needs the QApplication to exist.
std::filesystem::path ConfigureEditorApplication();

// The command line "quorvex-pal [FILE]": the file to load at start, as given (a relative name
// counts from the current folder), or nothing. --help and --version print their text and end
// the program, as does a command line it cannot read (with status 1).
std::optional<QString> FileToOpenAtStart(const QStringList& arguments);
