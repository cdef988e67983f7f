#pragma once

#include <filesystem>

// Names the application for the desktop and gives the program's directory, where the label
// files lie: the directory of the resolved executable, so a launcher link elsewhere works.
// Needs the QApplication to exist.
std::filesystem::path ConfigureEditorApplication();
