#pragma once

// Open_ROM, the Load ROM command's file dialog. A fresh dialog is made for every use and
// destroyed with everything it opened, its file-name completion popup included; between uses
// only two strings are kept, the folder and the file chosen last. (A dialog kept alive and
// shown again leaves the popup of a typed name on screen after the load, holding the pointer,
// so that the window's next click or wheel turn only closes it.)

#include <optional>

#include <QString>

class QWidget;

// What the dialog remembers between uses.
struct OpenRomMemory
{
  QString folder; // where the dialog opens next
  QString file;   // offered again as the selection (full path), empty for none
};

// The folder the dialog opens in before any file was chosen: the program's folder when the
// user can write there (a portable folder holding the program, its label files and the
// images), otherwise the home folder.
QString FirstRomFolder(const QString& program_dir);

// Records a file chosen in the dialog or opened by any other way (the command line, a drop):
// the next dialog opens in its folder and offers it.
void RememberRom(OpenRomMemory& memory, const QString& path);

// Shows the dialog over `parent`: title "Load Rom...", the *.BIN filter (matched in any letter
// case), an existing file only, opening in memory.folder (or the home folder when that is
// gone) with memory.file offered. The chosen file's full path, or nothing when the user
// cancelled. A choice is remembered.
std::optional<QString> RunOpenRomDialog(QWidget* parent, OpenRomMemory& memory);
