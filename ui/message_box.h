#pragma once

// The editor's modal message box.

#include <string_view>

#include <QMessageBox>

// A modal message box over `parent` with one OK button; the body's LF CR breaks become lines.
// Return, Enter, Space and Escape all close it.
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, std::string_view title,
                    std::string_view body);
